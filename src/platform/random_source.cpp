#include "platform/random_source.h"

#include <cstdint>

#include "platform/system_answers.h"
#include "platform/system_seams.h"
#include "platform/whole_transfer.h"

namespace platform {

bool fillByRequests(void* buffer, std::size_t size, RandomRequest request) {
    return transferWhole(
        static_cast<unsigned char*>(buffer), static_cast<std::int64_t>(size),
        [request](unsigned char* at, std::int64_t left) -> std::int64_t {
            return retryingInterrupted([&] { return request(at, static_cast<std::size_t>(left)); });
        });
}

bool systemRandomBytes(void* buffer, std::size_t size) {
    if (const auto source = systemSeams().systemRandom) {
        return source(buffer, size);
    }
    return ownRandomBytes(buffer, size);
}

}  // namespace platform
