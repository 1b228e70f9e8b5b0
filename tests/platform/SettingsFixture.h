/*
 * The constructor builds both folders under a root named after the running test, saves two
 * environment variables and redirects them; the destructor undoes this. The environment belongs to
 * the whole process and two objects in one test would share a root, so a test keeps just one, made
 * before the code under test looks up a path.
 */
#pragma once
// Points the program folder and the configuration folder at fresh temporary folders for one
// test and puts the environment back afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class SettingsFolders {
public:
    SettingsFolders()
    {
        // Null when no test is running, so the object can't be a global or be built in a suite's
        // set-up.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = ::testing::TempDir() + "qvx-settings-" + info->test_suite_name() + "-" + info->name() + "/";
        // Clears what a run that ended without the destructor left behind.
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root + "home");
        std::filesystem::create_directories(m_root + "config");
        Save("QUORVINX_HOME", m_savedHome, m_hadHome);
        Save("XDG_CONFIG_HOME", m_savedConfig, m_hadConfig);
        setenv("QUORVINX_HOME", (m_root + "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_root + "config").c_str(), 1);
    }
    ~SettingsFolders()
    {
        Restore("QUORVINX_HOME", m_savedHome, m_hadHome);
        Restore("XDG_CONFIG_HOME", m_savedConfig, m_hadConfig);
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    SettingsFolders(const SettingsFolders&) = delete;
    SettingsFolders& operator=(const SettingsFolders&) = delete;

    std::string Home() const { return m_root + "home/"; }
    std::string Config() const { return m_root + "config/"; }

    // A missing file reads as empty text, so absence has to be checked separately.
    static std::string ReadText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void WriteText(const std::string& path, const std::string& text)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }

private:
    // The flag tells an unset variable from an empty one, which the text alone can't.
    static void Save(const char* name, std::string& value, bool& had)
    {
        const char* v = std::getenv(name);
        had = v != nullptr;
        value = v ? v : "";
    }
    static void Restore(const char* name, const std::string& value, bool had)
    {
        if (had)
            setenv(name, value.c_str(), 1);
        else
            unsetenv(name);
    }

    std::string m_root;
    std::string m_savedHome, m_savedConfig;
    bool m_hadHome = false, m_hadConfig = false;
};
