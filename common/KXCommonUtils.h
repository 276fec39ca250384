#pragma once

#include <list>
#include <string>

// File name, path, file test, time, size and string helpers. Narrow strings
// hold UTF-8, wide strings one code point per character. "/" and "\" both
// count as path separators.

std::string ExtractFilePathA(const char* path);
std::wstring ExtractFilePathW(const wchar_t* path);
std::string ExtractFileNameA(const char* path);
std::wstring ExtractFileNameW(const wchar_t* path);
std::string ExtractFileExtA(const char* path);
std::wstring ExtractFileExt(const wchar_t* path);
std::wstring ExtractFileDrive(const wchar_t* path);

bool FileExist(const char* path);
bool FileExistW(const wchar_t* path);
bool DirectoryExist(const wchar_t* path);
bool FileReadable(const wchar_t* path);
bool FileWritable(const wchar_t* path);
long long GetFileSize(const wchar_t* path);
void createPath(const wchar_t* path);
void createPathA(const char* path);
std::wstring GetAppCurPath();
std::wstring ExpandFileName(const wchar_t* name);
std::wstring CollapseFileName(const wchar_t* path);
// The user's application-data folder of this program.
std::string GetAppDataPath();
void OverReadFiles(const char* folder, std::list<std::string>& found, const char* pattern, bool flag);

bool ValidFileName(const wchar_t* name);
std::string Ms2String(long long ms, bool withMs);
long long String2Ms(const char* text);
std::wstring AdjustFileSize(long long bytes);

std::string trim(const char* text);
std::wstring wcstrim(const wchar_t* text);
bool CompareNoCase(const char* a, const char* b);
bool CompareNoCaseW(const wchar_t* a, const wchar_t* b);
std::wstring RandomStr(int count);
// Lower-cases the text up to its first space, in place.
char* strlwr(char* text);
