// A result file as tarvix writes it with --json, cut down to what tarvix-verify reads.
#pragma once

#include <string>

namespace testsupport {

inline std::string resultFile(const std::string& benchmarks, bool append = false,
                              bool writeToFile = true) {
    const auto truth = [](bool value) { return std::string(value ? "true" : "false"); };
    return R"({"context": {"tarvix_version": "0.1.0", "host_name": "vm",
        "settings": {"buffer_mbyte": 1, "iterations": 3, "thread_counts": [1, 2],
                     "write_to_memory": true, "bind_to_core": true, "write_to_file": )" +
           truth(writeToFile) + R"(, "append": )" + truth(append) + R"(}},
        "benchmarks": [)" +
           benchmarks + "]}";
}

}  // namespace testsupport
