// SPDX-License-Identifier: MIT
// The file-name, command-line and file-system rules that only the Windows
// build has: drive and share prefixes, "\" and ":" in names, case-blind
// names, CR LF line ends, and the Win32 calls that must never replace a file.
// What both builds share runs in app_tests on both.
#include "ExifFixture.h"
#include "Platform.h"
#include "RunProgram.h"
#include "app/ProcessFile.h"
#include "app/Settings.h"
#include "rtl/CommandLineRules.h"
#include "rtl/Console.h"
#include "rtl/FileNames.h"
#include "rtl/FileStream.h"
#include "rtl/FileSystem.h"
#include "rtl/NameCompare.h"
#include "rtl/StringList.h"
#include "rtl/win32/Utf8.h"
#include "rtl/win32/Win32Api.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::string Bytes(static_cast<size_t>(fs::file_size(Path)), '\0');
  In.read(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  return Bytes;
}

struct TRelativeCase {
  const char* StartDir;
  const char* Name;
  const char* Expected;
};

TEST(WindowsRelativeName, DrivesSharesAndCaseBlindComponents) {
  const TRelativeCase Cases[] = {
      {"C:\\Pics", "C:\\Pics\\2001\\IMG_1.JPG", "2001\\IMG_1.JPG"},
      {"C:\\Pics", "C:\\Other\\a.jpg", "..\\Other\\a.jpg"},
      {"C:\\Pics\\Sub\\Deep", "C:\\Pics\\a.jpg", "..\\..\\a.jpg"},
      {"C:\\Pics\\Sub", "C:\\Pics\\Subway\\a.jpg", "..\\Subway\\a.jpg"},
      {"C:\\", "C:\\a\\b.jpg", "a\\b.jpg"},
      // Another drive, or a name without one, is shown as given.
      {"C:\\Pics", "D:\\Pics\\a.jpg", "D:\\Pics\\a.jpg"},
      {"C:\\Pics", "\\Pics\\a.jpg", "\\Pics\\a.jpg"},
      {"C:\\Pics", "a.jpg", "a.jpg"},
      {"C:\\Pics", "sub\\a.jpg", "sub\\a.jpg"},
      // So is a name relative to the current directory of a drive.
      {"C:\\Pics", "C:a.jpg", "C:a.jpg"},
      {"C:\\Pics", "c:sub\\a.jpg", "c:sub\\a.jpg"},
      // Drive letters and directory names compare without regard to case.
      {"C:\\Pics\\Rome", "c:\\PICS\\rome\\a.jpg", "a.jpg"},
      {"c:\\pics", "C:\\Pics\\Rome\\a.JPG", "Rome\\a.JPG"},
      // A share is a drive of its own.
      {"\\\\server\\share\\Pics", "\\\\server\\share\\Pics\\a.jpg", "a.jpg"},
      {"\\\\server\\share\\Pics", "\\\\SERVER\\Share\\Other\\a.jpg", "..\\Other\\a.jpg"},
      {"\\\\server\\share\\Pics", "\\\\server\\other\\Pics\\a.jpg", "\\\\server\\other\\Pics\\a.jpg"},
      {"\\\\server\\share\\Pics", "C:\\Pics\\a.jpg", "C:\\Pics\\a.jpg"},
      {"C:\\Pics", "\\\\server\\share\\Pics\\a.jpg", "\\\\server\\share\\Pics\\a.jpg"},
      {"\\\\server\\share", "\\\\server\\share\\a\\b.jpg", "a\\b.jpg"},
  };
  for (const TRelativeCase& C : Cases) {
    SCOPED_TRACE(std::string(C.StartDir) + " | " + C.Name);
    app::Settings.StartDir = C.StartDir;
    EXPECT_EQ(app::RelativeName(C.Name), C.Expected);
  }
}

TEST(WindowsFileNames, BackslashAndColonEndTheDirectoryPart) {
  struct TCase {
    const char* Name;
    const char* Path;
    const char* File;
    const char* Ext;
  } const Cases[] = {
      {"C:\\Pics\\IMG_0001.JPG", "C:\\Pics\\", "IMG_0001.JPG", ".JPG"},
      {"C:IMG.jpg", "C:", "IMG.jpg", ".jpg"},
      {"D:", "D:", "", ""},
      {"\\\\server\\share\\a.b.jpeg", "\\\\server\\share\\", "a.b.jpeg", ".jpeg"},
      {"C:\\dir.v2\\scan", "C:\\dir.v2\\", "scan", ""},
      {"scan.", "", "scan.", "."},
      {"plain", "", "plain", ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(rtl::ExtractFilePath(C.Name), C.Path);
    EXPECT_EQ(rtl::ExtractFileName(C.Name), C.File);
    EXPECT_EQ(rtl::ExtractFileExt(C.Name), C.Ext);
  }
  EXPECT_EQ(rtl::JoinPath("C:\\Pics", "a.jpg"), "C:\\Pics\\a.jpg");
  EXPECT_EQ(rtl::JoinPath("C:\\", "a.jpg"), "C:\\a.jpg");
}

// Windows drops trailing blanks and full stops from the last name, and keeps
// names in UTF-16.
TEST(WindowsFileNames, NameAsCreated) {
  const std::pair<const char*, const char*> Cases[] = {
      {"C:\\Pics\\scan 2001-10-05 12-34-56 (2) ", "C:\\Pics\\scan 2001-10-05 12-34-56 (2)"},
      {"2001-10-05 12-34-56 tag. .", "2001-10-05 12-34-56 tag"},
      {"C:\\dir. \\a.jpg", "C:\\dir. \\a.jpg"},
      {"C:\\Pics\\...", "C:\\Pics\\..."},
      {"z\xE5\x86\x99\xE7\x9C\x9F.jpg", "z\xE5\x86\x99\xE7\x9C\x9F.jpg"},
      // Bytes that are no UTF-8 become U+FFFD.
      {"\xC4rger.jpg", "\xEF\xBF\xBDrger.jpg"},
  };
  for (const auto& [Name, Created] : Cases)
    EXPECT_EQ(rtl::NameAsCreated(Name), Created) << Name;
}

TEST(WindowsText, Utf8AndUtf16RoundTrip) {
  const std::pair<std::string, std::wstring> Same[] = {
      {"", L""},
      {"plain", L"plain"},
      {"z\xE5\x86\x99\xE7\x9C\x9F.jpg", L"z\u5199\u771F.jpg"},
      {"\xC3\x84rger", L"\u00C4rger"},
      {"\xF0\x9F\x93\xB7", L"\xD83D\xDCF7"}, // outside the BMP: a surrogate pair
      // A lone surrogate, which a name on disk may hold, survives both ways.
      {"x\xED\xA0\x80y", std::wstring{L'x', wchar_t(0xD800), L'y'}},
      {"\xED\xB0\x80", std::wstring{wchar_t(0xDC00)}},
  };
  for (const auto& [Utf8, Wide] : Same) {
    EXPECT_EQ(rtl::WideText(Utf8), Wide) << Utf8;
    EXPECT_EQ(rtl::Utf8Text(Wide), Utf8) << Utf8;
  }
  const std::pair<std::string, std::wstring> Broken[] = {
      {"\xC4rger", L"\uFFFDrger"},                       // a Latin-1 byte
      {"\xE6\x97", L"\uFFFD\uFFFD"},                     // cut short
      {"\xC0\xAF", L"\uFFFD\uFFFD"},                     // too long a form
      {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"}, // beyond U+10FFFF
      {"\x80\xFF", L"\uFFFD\uFFFD"},
  };
  for (const auto& [Utf8, Wide] : Broken)
    EXPECT_EQ(rtl::WideText(Utf8), Wide);
}

TEST(WindowsCommandLine, OptionsAndMasks) {
  // Any argument that starts with "/" is an option, even one that looks
  // like a path.
  for (const char* Arg : {"/i", "/t:Rome", "/x", "/home/me/a.jpg"})
    EXPECT_TRUE(rtl::IsOptionArgument(Arg)) << Arg;
  for (const char* Arg : {"", "a.jpg", "C:\\a.jpg", "\\\\server\\share\\a.jpg", "-i"})
    EXPECT_FALSE(rtl::IsOptionArgument(Arg)) << Arg;

  for (const char* Mask : {"sub\\*.jpg", "\\*.jpg", "..*", "*..jpg", "C:\\*.jpg"})
    EXPECT_TRUE(rtl::IsIllegalMask(Mask)) << Mask;
  for (const char* Mask : {"*.jpg", "img?.jpg", "a.b*", "photo (2).jpg"})
    EXPECT_FALSE(rtl::IsIllegalMask(Mask)) << Mask;

  EXPECT_EQ(rtl::LineEnd, "\r\n");
  EXPECT_EQ(rtl::PathDelim, '\\');
  EXPECT_FALSE(rtl::ShellExpandsWildcards);
}

// FoldName must give equal keys exactly for the names SameName holds equal,
// or a listing would show a repeated tag with the wrong value.
TEST(WindowsListNames, FoldNameAgreesWithSameName) {
  const std::pair<const char*, const char*> Pairs[] = {
      {"DateTime", "DATETIME"},
      {"DateTime", "datetime"},
      {"DateTime", "DateTimeOriginal"},
      {"co-op", "coop"},
      {"a_b", "a-b"},
      {"XResolution", "YResolution"},
      {"\xC3\x84rger", "\xC3\xA4rger"},
      {"Stra\xC3\x9F"
       "e",
       "STRASSE"},
      {"z\xE5\x86\x99\xE7\x9C\x9F", "Z\xE5\x86\x99\xE7\x9C\x9F"},
      {"", ""},
      {"x", ""},
  };
  for (const auto& [A, B] : Pairs) {
    SCOPED_TRACE(std::string(A) + " | " + B);
    EXPECT_EQ(rtl::SameName(A, B), rtl::FoldName(A) == rtl::FoldName(B));
    EXPECT_TRUE(rtl::SameName(A, A));
  }
  EXPECT_TRUE(rtl::SameName("DateTime", "DATETIME"));
  EXPECT_FALSE(rtl::SameName("DateTime", "DateTimeOriginal"));

  rtl::TStringList List;
  List.Add("XResolution=72");
  List.Add("xresolution=300");
  List.Add("YResolution=72");
  EXPECT_EQ(List.FirstIndexOfEachName(), (std::vector<int32_t>{0, 0, 2}));
}

class WindowsFileSystem : public ::testing::Test {
protected:
  fixture::TTempDir Temp;
  std::string Dir() const { return Temp.Path().string(); }
  std::string In(const std::string& Name) const { return (Temp.Path() / Name).string(); }
};

TEST_F(WindowsFileSystem, RenameNeverReplacesTheTarget) {
  const std::string Old = Temp.File("old.jpg", "old");
  const std::string Taken = Temp.File("taken.jpg", "taken");
  rtl::TFileOpResult R = rtl::RenameFile(Old, Taken);
  EXPECT_EQ(R.Status, rtl::TFileOpStatus::TargetExists);
  EXPECT_EQ(ReadAll(Old), "old");
  EXPECT_EQ(ReadAll(Taken), "taken");

  // A target that differs only in case is the same file on Windows.
  R = rtl::RenameFile(Old, In("TAKEN.JPG"));
  EXPECT_EQ(R.Status, rtl::TFileOpStatus::TargetExists);
  EXPECT_EQ(ReadAll(Old), "old");

  R = rtl::RenameFile(Old, In("no such dir\\new.jpg"));
  EXPECT_EQ(R.Status, rtl::TFileOpStatus::Failed);
  EXPECT_FALSE(R.Reason.empty());
  EXPECT_EQ(R.Reason.find('\n'), std::string::npos);

  R = rtl::RenameFile(Old, In("new.jpg"));
  EXPECT_EQ(R.Status, rtl::TFileOpStatus::Done);
  EXPECT_FALSE(rtl::EntryExists(Old));
  EXPECT_EQ(ReadAll(In("new.jpg")), "old");
}

TEST_F(WindowsFileSystem, CopyNeverReplacesTheTarget) {
  const std::string Old = Temp.File("old.jpg", "old");
  const std::string Taken = Temp.File("taken.jpg", "taken");
  rtl::TFileOpResult R = rtl::CopyFile(Old, Taken);
  EXPECT_EQ(R.Status, rtl::TFileOpStatus::TargetExists);
  EXPECT_EQ(ReadAll(Taken), "taken");

  R = rtl::CopyFile(In("missing.jpg"), In("copy.jpg"));
  EXPECT_EQ(R.Status, rtl::TFileOpStatus::Failed);
  EXPECT_FALSE(R.Reason.empty());
  EXPECT_FALSE(rtl::EntryExists(In("copy.jpg")));

  R = rtl::CopyFile(Old, In("copy.jpg"));
  EXPECT_EQ(R.Status, rtl::TFileOpStatus::Done);
  EXPECT_EQ(ReadAll(Old), "old");
  EXPECT_EQ(ReadAll(In("copy.jpg")), "old");
}

// A staged copy is held open without FILE_SHARE_DELETE under its hidden
// name until published: a sweep leaves it and removes only a hidden copy
// nobody holds, read-only or not; the staged copy then gets its name.
TEST_F(WindowsFileSystem, SweepRemovesOnlyCopiesNobodyHolds) {
  const std::string Old = Temp.File("old.jpg", "photo");
  std::unique_ptr<rtl::TStagedCopy> Staged;
  ASSERT_EQ(rtl::StageCopy(Old, In("new.jpg"), Staged).Status, rtl::TFileOpStatus::Done);
  EXPECT_EQ(rtl::StagedBytes(*Staged), 5U);
  const std::string Stale = Temp.File(".snapstamp-00000000000000aa.tmp", "left");
  Temp.File(".snapstamp-00000000000000bb.tmp", "left, read-only");
  ::SetFileAttributesW(rtl::WideText(In(".snapstamp-00000000000000bb.tmp")).c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(rtl::RemoveStaleTempCopies(Temp.Path().string()), 2U);
  EXPECT_FALSE(rtl::EntryExists(Stale));
  EXPECT_EQ(rtl::FlushStaged({Staged.get()}).front().Status, rtl::TFileOpStatus::Done);
  EXPECT_EQ(rtl::PublishStaged(*Staged, Old).Status, rtl::TFileOpStatus::TargetExists);
  EXPECT_EQ(rtl::PublishStaged(*Staged, In("new.jpg")).Status, rtl::TFileOpStatus::Done);
  Staged.reset();
  EXPECT_EQ(ReadAll(In("new.jpg")), "photo");
  size_t Entries = 0;
  for ([[maybe_unused]] const auto& E : fs::directory_iterator(Temp.Path()))
    ++Entries;
  EXPECT_EQ(Entries, 2U); // old.jpg and new.jpg: no hidden copy left
}

TEST_F(WindowsFileSystem, ExistenceTests) {
  Temp.File("a.jpg", "a");
  fs::create_directory(Temp.Path() / "sub");
  EXPECT_TRUE(rtl::FileExists(In("a.jpg")));
  EXPECT_TRUE(rtl::FileExists(In("A.JPG")));
  EXPECT_FALSE(rtl::FileExists(In("sub")));
  EXPECT_TRUE(rtl::EntryExists(In("sub")));
  EXPECT_FALSE(rtl::EntryExists(In("b.jpg")));
  // A wildcard would match a.jpg as a pattern.
  EXPECT_FALSE(rtl::EntryExists(In("?.jpg")));
  EXPECT_FALSE(rtl::FileExists(In("*.jpg")));
  EXPECT_FALSE(rtl::EntryExists(""));
}

TEST_F(WindowsFileSystem, ListingIsSortedAndDirectoriesKeepTheirBitWhateverElseIsSet) {
  for (const char* Name : {"b.jpg", "A.jpg", "_x.jpg", "a.JPG2"})
    Temp.File(Name, "x");
  fs::create_directory(Temp.Path() / ".hidden");
  fs::create_directory(Temp.Path() / "Sub");
  fs::create_directory(Temp.Path() / "ro");
  ASSERT_TRUE(::SetFileAttributesA(In("ro").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));

  rtl::TDirListing Entries;
  ASSERT_TRUE(rtl::ListDirectory(Dir(), Entries));
  std::vector<std::pair<std::string, uint32_t>> Got;
  for (size_t I = 0; I < Entries.Count(); ++I)
    Got.emplace_back(Entries[I].Name, Entries[I].Attr);
  const std::vector<std::pair<std::string, uint32_t>> Expected = {
      {".hidden", rtl::faDirectory}, {"_x.jpg", rtl::faArchive}, {"A.jpg", rtl::faArchive},
      {"a.JPG2", rtl::faArchive},    {"b.jpg", rtl::faArchive},  {"ro", rtl::faDirectory},
      {"Sub", rtl::faDirectory},
  };
  EXPECT_EQ(Got, Expected);
  ::SetFileAttributesA(In("ro").c_str(), FILE_ATTRIBUTE_NORMAL);

  EXPECT_FALSE(rtl::ListDirectory(In("missing"), Entries));
  EXPECT_EQ(Entries.Count(), 0U);
}

TEST_F(WindowsFileSystem, OpenStreamLetsOthersReadButNotWrite) {
  const std::string Name = Temp.File("a.jpg", "abc");
  rtl::TFileStream S(Name, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  {
    rtl::TFileStream Reader(Name, rtl::fmOpenRead | rtl::fmShareDenyWrite);
    uint8_t First = 0;
    EXPECT_EQ(Reader.ReadAt(0, &First, 1), 1);
  }
  const HANDLE Writer = ::CreateFileA(Name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(Writer, INVALID_HANDLE_VALUE);
  if (Writer != INVALID_HANDLE_VALUE)
    ::CloseHandle(Writer);
  uint8_t Buf[8] = {};
  EXPECT_EQ(S.ReadAt(1, Buf, 8), 2);
  EXPECT_EQ(Buf[0], 'b');
  EXPECT_EQ(S.ReadAt(3, Buf, 8), 0);
  EXPECT_EQ(S.ReadAt(int64_t{1} << 40, Buf, 8), 0);
}

// What the program prints, byte for byte, and its exit status.
struct TRun {
  DWORD Status = 0;
  std::string Output;
};

TRun RunSnapstamp(const fs::path& WorkDir, const std::vector<std::string>& Args) {
  const runner::TRunResult R = runner::RunProgram(SNAPSTAMP_EXE, Args, WorkDir);
  EXPECT_EQ(R.Err, "");
  return {static_cast<DWORD>(R.ExitStatus), R.Out};
}

class WindowsProgram : public WindowsFileSystem {
protected:
  const std::string Photo = fixture::JpegWithDateTime("2001:10:05 12:34:56");
};

TEST_F(WindowsProgram, EveryLineEndsInCrLf) {
  const TRun R = RunSnapstamp(Temp.Path(), {});
  EXPECT_EQ(R.Status, 1u);
  size_t Lines = 0;
  for (size_t I = 0; I < R.Output.size(); ++I)
    if (R.Output[I] == '\n') {
      ++Lines;
      EXPECT_TRUE(I > 0 && R.Output[I - 1] == '\r') << "bare LF at " << I;
    }
  EXPECT_EQ(Lines, 11u);
  EXPECT_EQ(R.Output.substr(0, 2), "\r\n");
}

// Without a shell that expands wildcards, several names are no list: every
// argument but the last one is an option or ignored.
TEST_F(WindowsProgram, OnlyTheLastNameCounts) {
  Temp.File("a.jpg", Photo);
  Temp.File("b.jpg", Photo);
  const TRun R = RunSnapstamp(Temp.Path(), {"a.jpg", "b.jpg"});
  EXPECT_EQ(R.Status, 0u);
  EXPECT_EQ(R.Output, "");
  EXPECT_TRUE(rtl::FileExists(In("a.jpg")));
  EXPECT_TRUE(rtl::FileExists(In("b 2001-10-05 12-34-56.jpg")));
}

TEST_F(WindowsProgram, MaskRunShowsBackslashNamesAndEntersHiddenDirectories) {
  fs::create_directory(Temp.Path() / ".thumbs");
  fs::create_directory(Temp.Path() / "Sub");
  Temp.File(".thumbs\\x.jpg", Photo);
  Temp.File("Sub\\Y.JPG", Photo);
  Temp.File("z.jpg", Photo);

  // Wine marks ".thumbs" hidden: taken for a file, it would end the run.
  TRun R = RunSnapstamp(Temp.Path(), {"*.jpg"});
  EXPECT_EQ(R.Status, 0u);
  EXPECT_EQ(R.Output, "z 2001-10-05 12-34-56.jpg\r\n       1 file(s) renamed.\r\n");

  // The mask is lowercased; z.jpg has its new name from the first run and
  // is left alone.
  R = RunSnapstamp(Temp.Path(), {"/r", "/c", "*.JPG"});
  EXPECT_EQ(R.Status, 0u);
  EXPECT_EQ(R.Output, ".thumbs\\x 2001-10-05 12-34-56.jpg\r\n"
                      "Sub\\Y 2001-10-05 12-34-56.JPG\r\n"
                      "File: z 2001-10-05 12-34-56.jpg is already named after its date\r\n"
                      "       2 file(s) copied.\r\n");
  EXPECT_TRUE(rtl::FileExists(In("Sub\\Y.JPG")));
}

// The command line exactly as cmd or another program passes it: the
// program splits it itself.
TRun RunLine(const fs::path& WorkDir, const std::string& Arguments) {
  const runner::TRunResult R = runner::RunCommandLine(SNAPSTAMP_EXE, Arguments, WorkDir);
  EXPECT_EQ(R.Err, "");
  return {static_cast<DWORD>(R.ExitStatus), R.Out};
}

TEST_F(WindowsProgram, SplitsItsOwnCommandLine) {
  const struct {
    const char* Line;
    std::string Output;
    std::vector<const char*> After; // the photo's name afterwards
    DWORD Status = 0;
  } Cases[] = {
      // "" inside quotes is no quote: the tag is Bobs.
      {"\"/t:Bob\"\"s\" IMG1.jpg", "", {"Bobs 2001-10-05 12-34-56.jpg"}},
      // A backslash does not escape the quote: the tag is Rome\ and the file
      // IMG1.jpg; a tag that ends in a separator is refused.
      {"\"/t:Rome\\\" IMG1.jpg", "Error, tag can't hold a path separator\r\n\r\n", {"IMG1.jpg"}, 1},
      // A control character separates words like a blank.
      {"/s\x01IMG1.jpg", "", {"2001-10-05 12-34-56 IMG1.jpg"}},
      // An empty pair of quotes names nothing.
      {"/s\t\"\" \"IMG1.jpg\"", "", {"2001-10-05 12-34-56 IMG1.jpg"}},
      {"-n \"IMG1.jpg\" \"\"",
       "IMG1.jpg -> IMG1 2001-10-05 12-34-56.jpg\r\n       1 file(s) would be renamed (dry run: nothing was "
       "changed).\r\n",
       {"IMG1.jpg"}},
      // ... but it is the value of a dash option that takes one.
      {"-t \"\" IMG1.jpg",
       "snapstamp: option '-t' needs a non-empty value\r\nTry 'snapstamp --help' for more information.\r\n",
       {"IMG1.jpg"},
       1},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Line);
    fixture::TTempDir Dir;
    Dir.File("IMG1.jpg", Photo);
    const TRun R = RunLine(Dir.Path(), C.Line);
    EXPECT_EQ(R.Status, C.Status);
    EXPECT_EQ(R.Output, C.Output);
    for (const char* Name : C.After)
      EXPECT_TRUE(fs::exists(Dir.Path() / Name)) << Name;
  }
}

TEST_F(WindowsProgram, DriveLetterPaths) {
  Temp.File("IMG1.jpg", Photo);
  const std::string Abs = In("IMG1.jpg");
  ASSERT_EQ(Abs.substr(1, 2), ":\\");
  std::string Lower = Abs;
  Lower[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(Lower[0])));
  // An absolute name on the start directory's drive is shown from there,
  // whatever the case of its drive letter; a drive-relative name as given.
  for (const std::string& Name : {Abs, Lower, Abs.substr(0, 2) + "IMG1.jpg"}) {
    SCOPED_TRACE(Name);
    const TRun R = RunSnapstamp(Temp.Path(), {"/i", Name});
    EXPECT_EQ(R.Status, 0u);
    const std::string Shown = Name == Abs || Name == Lower ? "IMG1.jpg" : Name;
    EXPECT_EQ(R.Output.substr(0, R.Output.find("\r\n")), "Information for: " + Shown);
  }
  // Renames and copies keep the drive and directory of the name given.
  TRun R = RunSnapstamp(Temp.Path(), {"/c", Abs.substr(0, 2) + "IMG1.jpg"});
  EXPECT_EQ(R.Output, "");
  EXPECT_TRUE(rtl::FileExists(In("IMG1 2001-10-05 12-34-56.jpg")));
  R = RunSnapstamp(Temp.Path(), {"/s", Lower});
  EXPECT_EQ(R.Output, "");
  EXPECT_TRUE(rtl::FileExists(In("2001-10-05 12-34-56 IMG1.jpg")));
  EXPECT_FALSE(rtl::FileExists(Abs));
}

// Windows drops the trailing blank of "scan 2001-10-05 12-34-56 (2) ": the
// name shown is the one created.
TEST_F(WindowsProgram, ShowsTheNameThatExists) {
  Temp.File("scan", Photo);
  Temp.File("scan 2001-10-05 12-34-56", "taken");
  TRun R = RunSnapstamp(Temp.Path(), {"sca?"});
  EXPECT_EQ(R.Output, "scan 2001-10-05 12-34-56 (2)\r\n       1 file(s) renamed.\r\n");
  EXPECT_TRUE(rtl::FileExists(In("scan 2001-10-05 12-34-56 (2)")));

  Temp.File("x", Photo);
  R = RunSnapstamp(Temp.Path(), {"/s", "/t:Rome..", "?"});
  EXPECT_EQ(R.Output, "2001-10-05 12-34-56 Rome\r\n       1 file(s) renamed.\r\n");
  EXPECT_TRUE(rtl::FileExists(In("2001-10-05 12-34-56 Rome")));
}

// Names outside the ANSI code page: listed, opened, renamed, copied and
// shown in UTF-8, and the run goes on to the photos after them.
TEST_F(WindowsProgram, NamesOutsideTheAnsiCodePage) {
  const std::string Japanese = "z\xE5\x86\x99\xE7\x9C\x9F"; // z写真
  const std::string Umlaut = "\xC3\x84rger";                // Ärger
  const auto Utf8Path = [this](const std::string& Name) {
    return Temp.Path() / fs::path(std::u8string(Name.begin(), Name.end()));
  };
  const auto Put = [&](const std::string& Name) { std::ofstream(Utf8Path(Name), std::ios::binary) << Photo; };
  Put(Japanese + ".jpg");
  const std::string Later = "\xC3\xB6"; // ö, after every ASCII name in the listing
  Put(Later + ".jpg");
  TRun R = RunSnapstamp(Temp.Path(), {"/i", "*.jpg"});
  EXPECT_EQ(R.Status, 0u);
  EXPECT_EQ(R.Output.substr(0, R.Output.find("\r\n")), "Information for: " + Japanese + ".jpg");
  EXPECT_NE(R.Output.find("Information for: " + Later + ".jpg"), std::string::npos) << R.Output;
  EXPECT_NE(R.Output.find("2 file(s) printed."), std::string::npos) << R.Output;

  R = RunSnapstamp(Temp.Path(), {"/c", "/t:" + Umlaut, Japanese + ".jpg"});
  EXPECT_EQ(R.Output, "");
  EXPECT_TRUE(fs::exists(Utf8Path(Umlaut + " 2001-10-05 12-34-56.jpg")));

  R = RunSnapstamp(Temp.Path(), {"*.jpg"});
  EXPECT_EQ(R.Status, 0u);
  // The copy already carries its date: a second stamp would only repeat it.
  EXPECT_EQ(R.Output, Japanese + " 2001-10-05 12-34-56.jpg\r\nFile: " + Umlaut +
                          " 2001-10-05 12-34-56.jpg is already named after its date\r\n" + Later +
                          " 2001-10-05 12-34-56.jpg\r\n       2 file(s) renamed.\r\n");
  EXPECT_TRUE(fs::exists(Utf8Path(Japanese + " 2001-10-05 12-34-56.jpg")));
  EXPECT_FALSE(fs::exists(Utf8Path(Japanese + ".jpg")));
}

} // namespace
