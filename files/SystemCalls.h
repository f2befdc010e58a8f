// Inside the file layer only: how its system calls are made.
#pragma once

#include <cerrno>

namespace files {

// Interrupted and would-block calls are tried again; they are not failures.
template <typename Call>
auto Retry(Call call) {
    for (;;) {
        auto result = call();
        if (result != -1 || (errno != EINTR && errno != EAGAIN)) {
            return result;
        }
    }
}

}  // namespace files
