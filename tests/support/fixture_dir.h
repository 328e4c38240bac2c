// A temporary directory that a test works in: entered on construction,
// left and removed on destruction; and where the shipped root is.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class FixtureDir {
public:
    FixtureDir()
    {
        char tmpl[] = "/tmp/tavrolin-test-XXXXXX";
        EXPECT_NE(nullptr, getcwd(saved_, sizeof(saved_)));
        EXPECT_NE(nullptr, mkdtemp(tmpl));
        path_ = tmpl;
        EXPECT_EQ(0, chdir(tmpl));
    }
    ~FixtureDir()
    {
        EXPECT_EQ(0, chdir(saved_));
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    FixtureDir(const FixtureDir &) = delete;
    FixtureDir &operator=(const FixtureDir &) = delete;

    const std::string &path() const { return path_; }

    // The shipped file-system root of the source tree (never a working
    // root: tests copy from it or only read it).
    static std::string shipped_root() { return TAVROLIN_SOURCE_DIR "/share/filesystem/koraxt5-QS"; }
    static std::string shipped(const std::string &name) { return shipped_root() + "/" + name; }

    static void write(const std::string &name, const std::string &text)
    {
        std::ofstream(name, std::ios::binary) << text;
    }
    static std::string read(const std::string &name)
    {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static bool exists(const std::string &name) { return std::filesystem::exists(name); }
    // Names of the files in the directory, sorted.
    std::string listing() const
    {
        std::string names;
        std::vector<std::string> v;
        for (const auto &e : std::filesystem::directory_iterator(path_))
            v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        for (const auto &n : v)
            names += n + " ";
        return names;
    }

private:
    char saved_[PATH_MAX];
    std::string path_;
};
