#pragma once

#include <string>
#include <vector>

namespace attest {

struct Run
{
    int code = -1;
    std::string out;
    std::string err;
};

// Runs a program with an argument list, never through a shell.
Run run(const std::vector<std::string>& args);
bool have(const std::string& program);
std::string python(); // the interpreter that has mutagen
std::string readFile(const std::string& path);
bool writeFile(const std::string& path, const std::string& data);
bool copyFile(const std::string& from, const std::string& to);
long long fileSize(const std::string& path);
std::string makeTempDir();
void removeTree(const std::string& path);
std::wstring wide(const std::string& utf8);
std::string toolPath(); // the audiotag command-line tool

} // namespace attest
