// The live page: what the board shows now, from /api/v1 at once and then
// from the event stream, which it opens again by itself when the program
// went away and came back.
"use strict";

const RECENT_MS = 10 * 60 * 1000;
const recent = new Map();  // circuit -> [[utcMs, amperes], ...]
let stream = null;

function byId(id) { return document.getElementById(id); }

function rowOf(circuit) {
  let row = byId("circuit-" + circuit.circuit);
  if (row) return row;
  row = document.createElement("tr");
  row.id = "circuit-" + circuit.circuit;
  for (const name of ["caption", "current", "voltage", "spark", "charge", "energy"]) {
    const cell = document.createElement("td");
    cell.className = name;
    row.appendChild(cell);
  }
  row.querySelector(".current").classList.add("readout");
  row.querySelector(".voltage").classList.add("readout");
  const svg = document.createElementNS("http://www.w3.org/2000/svg", "svg");
  svg.setAttribute("class", "sparkline");
  svg.setAttribute("viewBox", "0 0 100 20");
  svg.setAttribute("preserveAspectRatio", "none");
  svg.appendChild(document.createElementNS("http://www.w3.org/2000/svg", "polyline"));
  row.querySelector(".spark").appendChild(svg);
  byId("readouts").tBodies[0].appendChild(row);
  return row;
}

function showReadout(cell, readout) {
  cell.textContent = readout.text;
  cell.style.color = readout.colour;
  cell.dataset.band = readout.band;
  cell.classList.toggle("missing", readout.missing);
}

function drawSparkline(circuit) {
  const row = byId("circuit-" + circuit);
  if (!row) return;
  const points = recent.get(circuit) || [];
  const line = row.querySelector("polyline");
  if (points.length < 2) { line.setAttribute("points", ""); return; }
  const newest = points[points.length - 1][0];
  // Up to ten minutes across; a page open for less shows what it has.
  const across = Math.max(newest - points[0][0], 1);
  let low = Infinity, high = -Infinity;
  for (const p of points) { low = Math.min(low, p[1]); high = Math.max(high, p[1]); }
  const span = high > low ? high - low : 1;
  line.setAttribute("points", points.map(p =>
    (100 - (newest - p[0]) / across * 100).toFixed(2) + "," + (19 - (p[1] - low) / span * 18).toFixed(2)).join(" "));
}

function remember(circuit, utcMs, amperes) {
  let points = recent.get(circuit);
  if (!points) { points = []; recent.set(circuit, points); }
  if (points.length && points[points.length - 1][0] >= utcMs) return;
  points.push([utcMs, amperes]);
  while (points.length && points[0][0] < utcMs - RECENT_MS) points.shift();
}

// The run's charge and energy so far.
function showFigures(row, figures) {
  row.querySelector(".charge").textContent = figures.chargeAh === null ? "" : figures.chargeAh.toFixed(6) + " Ah";
  row.querySelector(".energy").textContent = figures.energyWh === null ? "" : figures.energyWh.toFixed(6) + " Wh";
}

function showCycle(cycle) {
  byId("no-cycle").hidden = cycle.utcMs !== null;
  byId("cycle-time").textContent = cycle.utc ? "last cycle " + cycle.utc : "";
  const shown = new Set();
  for (const c of cycle.circuits) {
    const row = rowOf(c);
    shown.add(row.id);
    row.querySelector(".caption").textContent = c.caption;
    showReadout(row.querySelector(".current"), c.current);
    showReadout(row.querySelector(".voltage"), c.voltage);
    showFigures(row, c);
    if (c.current.value !== null && !c.current.missing) remember(c.circuit, cycle.utcMs, c.current.value);
    drawSparkline(c.circuit);
  }
  for (const row of Array.from(byId("readouts").tBodies[0].rows)) {
    if (!shown.has(row.id)) row.remove();
  }
}

function showStatus(status) {
  byId("board").textContent = status.board + (status.boardId ? " (" + status.boardId + ")" : "");
  byId("state").textContent = status.state;
  byId("link").textContent = status.link;
  byId("version").textContent = "currentsense " + status.version;
  for (const c of status.circuits) {
    const row = byId("circuit-" + c.circuit);
    if (row) showFigures(row, c);
  }
  const list = byId("alarms");
  list.replaceChildren();
  for (const a of status.alarms) {
    const item = document.createElement("li");
    item.textContent = a.name + " (circuit " + a.circuit + "): " + (a.active ? "active" : "quiet");
    item.classList.toggle("active", a.active);
    list.appendChild(item);
  }
}

function showAlarm(alarm) {
  const item = document.createElement("li");
  item.textContent = new Date(alarm.utcMs).toISOString() + " " + alarm.name + " " + (alarm.fired ? "fired" : "cleared");
  item.classList.toggle("active", alarm.fired);
  byId("alarms").appendChild(item);
}

async function fetchJson(path) {
  const reply = await fetch(path, {cache: "no-store"});
  if (!reply.ok) throw new Error(path + ": " + reply.status);
  return reply.json();
}

async function loadRecent() {
  const data = await fetchJson("/api/v1/recent");
  for (const [circuit, points] of Object.entries(data.circuits)) {
    const number = Number(circuit);
    const merged = (recent.get(number) || []).concat(points).sort((a, b) => a[0] - b[0]);
    recent.set(number, merged.filter((p, i) => i === 0 || p[0] !== merged[i - 1][0]));
    drawSparkline(number);
  }
}

function handle(message) {
  const data = JSON.parse(message.data);
  if (data.type === "cycle") showCycle(data);
  else if (data.type === "status") showStatus(data);
  else if (data.type === "alarm") showAlarm(data);
}

function connect() {
  stream = new EventSource("/events");
  stream.onmessage = handle;
  stream.onopen = () => {
    byId("connection").textContent = "";
    byId("connection").classList.remove("lost");
    loadRecent().catch(() => {});
  };
  stream.onerror = () => {
    byId("connection").textContent = "connection lost, retrying";
    byId("connection").classList.add("lost");
    // A stream the browser gave up on is opened afresh.
    if (stream.readyState === EventSource.CLOSED) {
      stream.close();
      setTimeout(connect, 2000);
    }
  };
}

async function start() {
  try {
    const [status, cycle] = await Promise.all([fetchJson("/api/v1/status"), fetchJson("/api/v1/cycle")]);
    showCycle(cycle);
    showStatus(status);
  } catch (e) {
    byId("connection").textContent = "no answer yet";
  }
  connect();
}

start();
