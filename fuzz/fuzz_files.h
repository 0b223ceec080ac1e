#pragma once

// Fuzz inputs that the code under test reads from a file: one scratch folder
// per fuzzing process, in memory where the system offers it, so the many
// writes per second do not wear a disk.

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace quintar::fuzz {

// Named after the process, so a folder left by a fuzzer that ended without
// running its exit handlers (libFuzzer's time limit, a crash) is found and
// removed by the next one.
inline const std::string& ScratchDir()
{
    static const std::string dir = [] {
        std::error_code ec;
        std::filesystem::path base = "/dev/shm";
        if (!std::filesystem::is_directory(base, ec) || ::access(base.c_str(), W_OK) != 0)
            base = std::filesystem::temp_directory_path();
        const std::string prefix = "quintar-fuzz-";
        for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) != 0)
                continue;
            const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
            if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                std::filesystem::remove_all(entry.path(), ec);
        }
        const std::filesystem::path made = base / (prefix + std::to_string(::getpid()));
        std::filesystem::create_directories(made, ec);
        if (ec)
            std::abort();
        return made.string() + "/";
    }();
    return dir;
}

inline void WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);
}

} // namespace quintar::fuzz
