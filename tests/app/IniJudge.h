#pragma once
// Python's configparser as an outside reader of the INI files the program writes: every value
// as "section|key" -> value, names as written. Empty when python3 is missing (see HaveJudge).

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

inline bool HaveIniJudge()
{
    static const bool have = std::system("python3 -c 'import configparser' >/dev/null 2>&1") == 0;
    return have;
}

// One run of the reader over all the files (each start of python costs a second or more).
inline std::vector<std::map<std::string, std::string>> JudgeIniFiles(const std::vector<std::string>& paths)
{
    std::string command = "python3 -c '"
                          "import configparser, sys\n"
                          "for path in sys.argv[1:]:\n"
                          "    c = configparser.ConfigParser(interpolation=None, strict=True)\n"
                          "    c.optionxform = str\n"
                          "    c.read(path)\n"
                          "    print(\"#\")\n"
                          "    for s in c.sections():\n"
                          "        for k, v in c.items(s):\n"
                          "            print(s + \"|\" + k + \"|\" + v)\n"
                          "'";
    for (const std::string& path : paths)
        command += " '" + path + "'";
    std::vector<std::map<std::string, std::string>> files;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return files;
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe.get())) > 0)
        text.append(chunk, n);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line == "#") {
            files.emplace_back();
            continue;
        }
        const size_t first = line.find('|');
        const size_t second = first == std::string::npos ? first : line.find('|', first + 1);
        if (second != std::string::npos && !files.empty())
            files.back()[line.substr(0, second)] = line.substr(second + 1);
    }
    return files;
}

inline std::map<std::string, std::string> JudgeIni(const std::string& path)
{
    auto files = JudgeIniFiles({ path });
    return files.empty() ? std::map<std::string, std::string>() : files.front();
}
