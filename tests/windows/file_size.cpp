// Prints the size of standard input as both programs see it, or "none"
// when it is not a regular file. The Windows check runs it under wine on a
// sparse file larger than 4 GiB.
#include <string>

#include "cli/io.hpp"

int main() {
    cli::useBinaryStandardStreams();
    const auto size = cli::standardInputFileSize();
    return cli::writeStandardOutput((size ? std::to_string(*size) : "none") + "\n") == 0 && size ? 0 : 1;
}
