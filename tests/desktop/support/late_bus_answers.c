// Preloaded into `tamsel` by a test: GDBus's worker thread (the one that
// writes a connection's messages to the bus) holds back each answer without a
// body (the reply to a click, a menu entry chosen) for a while before it
// writes it, as a worker thread that a busy machine schedules late would. The
// program's own threads and every other message go through untouched, and so
// does every other process that inherits the variable (the web processes).
//
// TAMSEL_LATE_ANSWER_MS sets the delay (default 1000).

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <time.h>

extern char* program_invocation_short_name;

enum { METHOD_RETURN = 2, HEADER_START = 8 };

static int is_bus_worker(void)
{
    char name[16] = {0};
    if (prctl(PR_GET_NAME, name) != 0) return 0;
    return strcmp(name, "gdbus") == 0 && strcmp(program_invocation_short_name, "tamsel") == 0;
}

// The start of a message: byte order, type, flags, version, then the body's length.
static int is_answer_without_body(const void* data, size_t size)
{
    const unsigned char* bytes = data;
    if (size < HEADER_START || (bytes[0] != 'l' && bytes[0] != 'B') || bytes[1] != METHOD_RETURN ||
        bytes[3] != 1)
        return 0;
    uint32_t body = 0;
    memcpy(&body, bytes + 4, sizeof body);
    return body == 0;
}

static void hold_back(void)
{
    const char* ms = getenv("TAMSEL_LATE_ANSWER_MS");
    long delay = ms ? strtol(ms, NULL, 10) : 1000;
    struct timespec left = {delay / 1000, (delay % 1000) * 1000000L};
    const int saved = errno;
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    errno = saved;
}

ssize_t sendmsg(int fd, const struct msghdr* message, int flags)
{
    static ssize_t (*real)(int, const struct msghdr*, int);
    if (!real) real = (ssize_t(*)(int, const struct msghdr*, int))dlsym(RTLD_NEXT, "sendmsg");
    if (message->msg_iovlen > 0 &&
        is_answer_without_body(message->msg_iov[0].iov_base, message->msg_iov[0].iov_len) &&
        is_bus_worker())
        hold_back();
    return real(fd, message, flags);
}

ssize_t send(int fd, const void* data, size_t size, int flags)
{
    static ssize_t (*real)(int, const void*, size_t, int);
    if (!real) real = (ssize_t(*)(int, const void*, size_t, int))dlsym(RTLD_NEXT, "send");
    if (is_answer_without_body(data, size) && is_bus_worker()) hold_back();
    return real(fd, data, size, flags);
}
