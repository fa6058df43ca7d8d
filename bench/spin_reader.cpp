// Reads a line the way a loop without any wait would: non-blocking reads, one after another,
// whether or not anything came. Runs until killed.   spin_reader PATH
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const int fd = ::open(argv[1], O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return 1;
    char chunk[5000];
    for (;;)
        (void)!::read(fd, chunk, sizeof chunk);
}
