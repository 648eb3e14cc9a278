// The least a run mode does besides measuring, as a floor for
// BM_ExecutableMode1 beside that of `trivial`: read the settings and the
// exchange file in the folder given, empty the exchange file (a run that dies
// then leaves the host no commands to draw twice) and replace its content
// through a temporary file and a rename.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

char buffer[1 << 16];

long ReadInto(const char* path, char* to, long room) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const long n = long(::read(fd, to, size_t(room)));
    ::close(fd);
    return n > 0 ? n : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    char exchange[4096], settings[4096], temp[4096];
    std::snprintf(exchange, sizeof exchange, "%s/JWC_TEMP.TXT", argv[1]);
    std::snprintf(settings, sizeof settings, "%s/mivo.dat", argv[1]);
    std::snprintf(temp, sizeof temp, "%s/~XXXXXX", argv[1]);
    ReadInto(settings, buffer, sizeof buffer);
    const long n = ReadInto(exchange, buffer, sizeof buffer);
    const int empty = ::open(exchange, O_WRONLY | O_CLOEXEC);
    if (empty < 0 || ::ftruncate(empty, 0) != 0) return 1;
    ::close(empty);
    const int fd = ::mkstemp(temp);
    if (fd < 0) return 1;
    const bool ok = ::write(fd, buffer, size_t(n)) == n && ::fchmod(fd, 0644) == 0;
    if (::close(fd) != 0 || !ok || ::rename(temp, exchange) != 0) {
        ::unlink(temp);
        return 1;
    }
    return 0;
}
