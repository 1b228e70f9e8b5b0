// The kernel's termios2 shows a baud rate that has no B constant; it cannot share a source
// file with the C library's termios.h.
#include <asm/termbits.h>
#include <sys/ioctl.h>

unsigned ReadKernelOutputSpeed(int fd)
{
    termios2 tio {};
    if (::ioctl(fd, TCGETS2, &tio) != 0)
        return 0;
    return tio.c_ospeed;
}
