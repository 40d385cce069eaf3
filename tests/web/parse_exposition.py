#!/usr/bin/env python3
"""Reads the metrics text of the file named first with the Prometheus client's own
parser and prints what it understood: "family NAME TYPE" per family, then
"sample NAME{label=value,...} VALUE" per sample, labels sorted. A text the
parser refuses ends with status 1 and the parser's complaint."""
import sys

from prometheus_client.parser import text_string_to_metric_families


def main():
    text = open(sys.argv[1], encoding="utf-8").read()
    try:
        families = list(text_string_to_metric_families(text))
    except Exception as error:  # the parser raises ValueError and others alike
        print(f"refused: {error!r}")
        return 1
    for family in families:
        print(f"family {family.name} {family.type}")
        for sample in family.samples:
            labels = ",".join(f"{k}={v}" for k, v in sorted(sample.labels.items()))
            print(f"sample {sample.name}{{{labels}}} {sample.value!r}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
