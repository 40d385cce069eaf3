/* A pseudo-terminal that passes for a UART, preloaded into a serial peer.
 *
 * A pseudo-terminal differs from a serial port in two ways that make a serial
 * library that checks its port (as sigrok-cli's does) give up on it: it has
 * no modem control lines (TIOCMGET and its kin fail with ENOTTY), and it keeps
 * no character size or parity (the kernel makes every setting 8 bits, no
 * parity, so a library that reads back the 7n2 it set finds 8n2). bench/peers.sh
 * preloads this into sigrok-cli so that it can poll bench/metex14_sim.py on a
 * pseudo-terminal: on a pseudo-terminal's serial end the modem ioctls act on
 * lines kept here (the meter's power comes from DTR; nothing on the other end
 * reads them), and tcgetattr() reports the size and parity last set, as a
 * UART would. Everything else goes to the C library untouched, so the
 * exchanges measured are the peer's own.
 *
 *   cc -shared -fPIC -O2 -o modem_lines_shim.so bench/modem_lines_shim.c -ldl
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

static int lines = TIOCM_DSR | TIOCM_CTS | TIOCM_CAR;
static const tcflag_t kFraming = CSIZE | PARENB | PARODD;
static tcflag_t framing = CS8;
/* The pseudo-terminal whose framing is kept: found by fstat() where settings
 * are made (at open), so that reading them back, which the peer may do at
 * every exchange, costs no system call of ours. */
static int framed_fd = -1;

/* Unix 98 pseudo-terminals' serial ends have majors 136 to 143. */
static int is_pseudo_terminal(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
}

static int is_modem_request(unsigned long request) {
    return request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC;
}

static int is_set_request(unsigned long request) {
    return request == TCSETS || request == TCSETSW || request == TCSETSF;
}

/* The kernel's termios starts with the four flag words, the control modes
 * third, as the C library's struct termios does. */
static tcflag_t* control_modes(void* mode) { return &((struct termios*)mode)->c_cflag; }

int ioctl(int fd, unsigned long request, ...) {
    static int (*next)(int, unsigned long, ...);
    if (!next) next = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);

    if (is_modem_request(request) && is_pseudo_terminal(fd)) {
        int* value = arg;
        switch (request) {
            case TIOCMGET:
                *value = lines;
                break;
            case TIOCMSET:
                lines = *value;
                break;
            case TIOCMBIS:
                lines |= *value;
                break;
            case TIOCMBIC:
                lines &= ~*value;
                break;
        }
        return 0;
    }
    const int result = next(fd, request, arg);
    if (result != 0) return result;
    if (is_set_request(request) && is_pseudo_terminal(fd)) {
        framing = *control_modes(arg) & kFraming;
        framed_fd = fd;
    }
    if (request == TCGETS && fd == framed_fd) *control_modes(arg) = (*control_modes(arg) & ~kFraming) | framing;
    return result;
}

static int (*next_tcgetattr(void))(int, struct termios*) {
    static int (*next)(int, struct termios*);
    if (!next) next = (int (*)(int, struct termios*))dlsym(RTLD_NEXT, "tcgetattr");
    return next;
}

/* The C library reads the settings back after setting them and fails with
 * EINVAL when the size or parity did not take, which on a pseudo-terminal
 * they never do: a setting that took in all else has taken. */
int tcsetattr(int fd, int when, const struct termios* mode) {
    static int (*next)(int, int, const struct termios*);
    if (!next) next = (int (*)(int, int, const struct termios*))dlsym(RTLD_NEXT, "tcsetattr");
    int result = next(fd, when, mode);
    if (!is_pseudo_terminal(fd)) return result;
    struct termios now;
    if (result != 0 && errno == EINVAL && next_tcgetattr()(fd, &now) == 0 &&
        (now.c_cflag & ~kFraming) == (mode->c_cflag & ~kFraming))
        result = 0;
    if (result == 0) {
        framing = mode->c_cflag & kFraming;
        framed_fd = fd;
    }
    return result;
}

int tcgetattr(int fd, struct termios* mode) {
    const int result = next_tcgetattr()(fd, mode);
    if (result == 0 && fd == framed_fd) mode->c_cflag = (mode->c_cflag & ~kFraming) | framing;
    return result;
}
