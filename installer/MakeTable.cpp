// Writes the source of the input method's table for fcitx5's table compiler: every modern
// Hangul syllable under its romanised key, and a few common words under their syllables' keys
// run together. The syllables come from their arithmetic (initial, vowel, final), so the table
// holds all 11172 of them and nothing else.
// Usage: tesmir_maketable OUTPUT

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// Keys of the 19 initials, 21 vowels and 28 finals (the first: none) in the order of the
// syllables' arithmetic; consonants are spelt one way whether they begin or end a syllable,
// except ㄹ (r first, l last) and ㅇ (silent first, ng last), as they are read.
const char* const kInitials[19]
    = { "g", "kk", "n", "d", "tt", "r", "m", "b", "pp", "s", "ss", "", "j", "jj", "ch", "k", "t", "p", "h" };
const char* const kVowels[21] = { "a", "ae", "ya", "yae", "eo", "e", "yeo", "ye", "o", "wa", "wae", "oe",
    "yo", "u", "wo", "we", "wi", "yu", "eu", "ui", "i" };
const char* const kFinals[28] = { "", "g", "kk", "gs", "n", "nj", "nh", "d", "l", "lg", "lm", "lb", "ls",
    "lt", "lp", "lh", "m", "b", "bs", "s", "ss", "ng", "j", "ch", "k", "t", "p", "h" };

constexpr unsigned kFirstSyllable = 0xAC00;

std::string Utf8(unsigned code)
{
    std::string out;
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
    return out;
}

struct Entry {
    std::string key;
    std::string text;
};

Entry Syllable(int initial, int vowel, int final)
{
    unsigned code = kFirstSyllable + (initial * 21 + vowel) * 28 + final;
    return { std::string(kInitials[initial]) + kVowels[vowel] + kFinals[final], Utf8(code) };
}

// Common words, each spelt as its syllables' keys.
const std::vector<std::vector<std::string>> kWords
    = { { "han", "geul" }, { "sa", "rang" }, { "an", "nyeong" }, { "gam", "sa" } };

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tesmir_maketable OUTPUT\n");
        return 2;
    }
    std::vector<Entry> entries;
    for (int initial = 0; initial < 19; ++initial)
        for (int vowel = 0; vowel < 21; ++vowel)
            for (int final = 0; final < 28; ++final)
                entries.push_back(Syllable(initial, vowel, final));
    const size_t syllables = entries.size();
    for (const auto& word : kWords) {
        Entry entry;
        for (const std::string& key : word) {
            auto syllable = std::find_if(entries.begin(), entries.begin() + syllables,
                [&key](const Entry& e) { return e.key == key; });
            if (syllable == entries.begin() + syllables) {
                std::fprintf(stderr, "tesmir_maketable: no syllable is spelt %s\n", key.c_str());
                return 1;
            }
            entry.key += syllable->key;
            entry.text += syllable->text;
        }
        entries.push_back(entry);
    }
    std::set<char> letters;
    size_t longest = 0;
    for (const Entry& entry : entries) {
        letters.insert(entry.key.begin(), entry.key.end());
        longest = std::max(longest, entry.key.size());
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "KeyCode=%s\nLength=%zu\n[Data]\n", std::string(letters.begin(), letters.end()).c_str(),
        longest);
    for (const Entry& entry : entries)
        std::fprintf(out, "%s %s\n", entry.key.c_str(), entry.text.c_str());
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
