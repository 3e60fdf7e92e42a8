/* LD_PRELOAD helper of compare.py: every TCP socket the program creates uses the congestion
 * control named in FLOWMILL_BENCH_CONGESTION (the machine's default cannot be changed without
 * privileges the benchmark does not assume). Applied alike to flowmill-loopback and iperf3. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>

int socket(int domain, int type, int protocol) {
    static int (*real)(int, int, int);
    if (!real) real = (int (*)(int, int, int))dlsym(RTLD_NEXT, "socket");
    int fd = real(domain, type, protocol);
    const char* cc = getenv("FLOWMILL_BENCH_CONGESTION");
    if (fd >= 0 && cc && (domain == AF_INET || domain == AF_INET6) && (type & 0xF) == SOCK_STREAM)
        setsockopt(fd, IPPROTO_TCP, TCP_CONGESTION, cc, (socklen_t)strlen(cc));
    return fd;
}
