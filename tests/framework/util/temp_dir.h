#ifndef TESTS_TEMP_DIR_H
#define TESTS_TEMP_DIR_H

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

// A fresh directory below the system's place for temporary files ($TMPDIR or /tmp on Linux,
// the user's temporary folder on Windows), or below the directory given, removed with everything
// in it at the end; links in it are removed, never followed.
class TempDir {
public:
    explicit TempDir(const std::string& below = std::string())
    {
        namespace fs = std::filesystem;
        const fs::path base = below.empty() ? fs::temp_directory_path() : fs::path(below);
        std::random_device seed;
        std::mt19937 random(seed());
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const fs::path candidate = base / ("ktest." + std::to_string(random()));
            std::error_code error;
            // Made only when it did not exist: nobody else's directory is ever taken over.
            if (fs::create_directory(candidate, error))
                path_ = candidate.string();
        }
        if (path_.empty())
            throw std::runtime_error("no temporary directory could be made");
    }
    ~TempDir()
    {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Writes the bytes into the file below the directory, replacing it.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string file = *this / name;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
        return file;
    }

    std::string MakeDir(const std::string& name) const
    {
        const std::string dir = *this / name;
        std::error_code error;
        std::filesystem::create_directory(dir, error);
        return dir;
    }

private:
    std::string path_;
};

inline std::string ReadFileBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool PathExists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

#endif
