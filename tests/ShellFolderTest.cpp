/*
 * Checks shellGetFolderPath by pointing XDG_DATA_HOME, XDG_CONFIG_DIRS and HOME at a sandbox
 * directory tree and asking for folders through lookUp, which returns the result code and the
 * UTF-16 path together. A negative result means failure, so tests look at the sign and not at
 * particular codes. The environment is read on each lookup, which lets one test change a variable
 * and ask again. The create flag is part of the folder id, and tests that leave it out need no
 * real directory at the path.
 */
#include "ShellFolder.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <cstdlib>
#include <string>

using namespace testsupport;

namespace {

constexpr int kLocalCreate = platform::kFolderLocalAppData | platform::kFolderFlagCreate;
constexpr int kCommonCreate = platform::kFolderCommonAppData | platform::kFolderFlagCreate;

struct Answer {
    std::int32_t result;
    std::u16string path;
};

Answer lookUp(int folderId)
{
    // One unit longer than the callee may use. The last '#' survives only if the call stays within
    // its 260 units.
    char16_t buffer[platform::kFolderPathUnits + 1];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    const std::int32_t result =
        platform::shellGetFolderPath(nullptr, folderId, nullptr, platform::kFolderTypeDefault, buffer);
    EXPECT_EQ(buffer[platform::kFolderPathUnits], u'#') << "wrote beyond 260 units";
    // On failure the buffer may still be all '#', with no terminator, so building a string from it
    // would read past its end.
    return {result, result >= 0 ? std::u16string(buffer) : std::u16string()};
}

// Widens byte by byte, which is right for ASCII only: a two-byte UTF-8 character would become two
// units.
std::u16string ascii(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

class ShellFolder : public ::testing::Test {
protected:
    void setEnv(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

    Sandbox sandbox;
};

TEST_F(ShellFolder, PerUserFolderIsTheDataHome)
{
    const Answer answer = lookUp(kLocalCreate);
    EXPECT_GE(answer.result, 0);
    EXPECT_EQ(answer.path, ascii(sandbox.dataHome().string()));
    EXPECT_TRUE(fs::is_directory(sandbox.dataHome()));
}

TEST_F(ShellFolder, PerUserFolderFallsBackToHome)
{
    // An empty and a relative value count as unset, just like the removed variable tested after
    // the loop.
    for (const char* dataHome : {"", "relative/data"}) {
        setEnv("XDG_DATA_HOME", dataHome);
        const Answer answer = lookUp(kLocalCreate);
        EXPECT_GE(answer.result, 0);
        EXPECT_EQ(answer.path, ascii((sandbox.root() / "home/.local/share").string()));
    }
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(lookUp(kLocalCreate).path, ascii((sandbox.root() / "home/.local/share").string()));
}

TEST_F(ShellFolder, PerUserFolderFailsWithoutAnAbsoluteHome)
{
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    EXPECT_LT(lookUp(kLocalCreate).result, 0);
    setEnv("HOME", "relative/home");
    EXPECT_LT(lookUp(kLocalCreate).result, 0);
}

TEST_F(ShellFolder, AllUsersFolderIsTheFirstAbsoluteConfigDir)
{
    const std::string second = (sandbox.root() / "second").string();
    // The list splits into "relative", an empty entry, second and third. The first two are
    // skipped, and third shows that the search stops at the first absolute entry.
    setEnv("XDG_CONFIG_DIRS", "relative::" + second + ":" + (sandbox.root() / "third").string());
    const Answer answer = lookUp(kCommonCreate);
    EXPECT_GE(answer.result, 0);
    EXPECT_EQ(answer.path, ascii(second));
    EXPECT_TRUE(fs::is_directory(second));
}

TEST_F(ShellFolder, AllUsersFolderDefaultsToEtcXdg)
{
    // Not created here: the lookup without the create flag only names it.
    for (const char* dirs : {"", "relative:also/relative"}) {
        setEnv("XDG_CONFIG_DIRS", dirs);
        EXPECT_EQ(lookUp(platform::kFolderCommonAppData).path, u"/etc/xdg");
    }
}

TEST_F(ShellFolder, CreateFlagCreatesMissingFolders)
{
    const fs::path deep = sandbox.root() / "a/b/c";
    setEnv("XDG_DATA_HOME", deep.string());
    // Success without the create flag says nothing about the folder existing.
    EXPECT_GE(lookUp(platform::kFolderLocalAppData).result, 0);
    EXPECT_FALSE(fs::exists(deep));
    EXPECT_GE(lookUp(kLocalCreate).result, 0);
    EXPECT_TRUE(fs::is_directory(deep));
}

TEST_F(ShellFolder, FolderThatCannotBeCreatedFails)
{
    // A regular file blocks creation twice: first as the folder itself, then as its parent.
    writeFile(sandbox.root() / "file", "");
    setEnv("XDG_DATA_HOME", (sandbox.root() / "file").string());
    EXPECT_LT(lookUp(kLocalCreate).result, 0);
    setEnv("XDG_DATA_HOME", (sandbox.root() / "file/below").string());
    EXPECT_LT(lookUp(kLocalCreate).result, 0);
}

TEST_F(ShellFolder, PathMustFitIn259Units)
{
    const std::string root = sandbox.root().string() + "/";
    // Pads to exactly 259 characters: a root of 20 gives 239 x's. The subtraction is unsigned, so
    // the sandbox path must be shorter than that.
    const std::string fits = root + std::string(259 - root.size(), 'x');
    setEnv("XDG_DATA_HOME", fits);
    const Answer answer = lookUp(platform::kFolderLocalAppData);
    EXPECT_GE(answer.result, 0);
    EXPECT_EQ(answer.path.size(), 259u);

    // 260 units plus the terminator would need 261.
    setEnv("XDG_DATA_HOME", fits + "x");
    EXPECT_LT(lookUp(platform::kFolderLocalAppData).result, 0);
}

TEST_F(ShellFolder, Utf8IsDecodedToUtf16)
{
    // e-acute, a CJK ideograph and a character outside the basic plane.
    setEnv("XDG_DATA_HOME", "/d/\xC3\xA9\xE4\xB8\x80\xF0\x9F\x98\x80");
    const Answer answer = lookUp(platform::kFolderLocalAppData);
    EXPECT_GE(answer.result, 0);
    EXPECT_EQ(answer.path, std::u16string(u"/d/\u00E9\u4E00\U0001F600"));
    // Three ASCII units, one each for the next two characters, and a surrogate pair for the last:
    // 3 + 1 + 1 + 2.
    EXPECT_EQ(answer.path.size(), 7u);
}

TEST_F(ShellFolder, TextThatIsNotUtf8Fails)
{
    // In order: a byte UTF-8 never uses, a cut-off sequence, an overlong slash, an encoded
    // surrogate and a code point above U+10FFFF.
    for (const char* bad : {"/d/\xFF", "/d/\xC3", "/d/\xC0\xAF", "/d/\xED\xA0\x80", "/d/\xF4\x90\x80\x80"}) {
        setEnv("XDG_DATA_HOME", bad);
        EXPECT_LT(lookUp(platform::kFolderLocalAppData).result, 0) << bad;
    }
}

TEST_F(ShellFolder, UnknownFolderIdFails)
{
    EXPECT_LT(lookUp(0x0005 | platform::kFolderFlagCreate).result, 0);
    char16_t* none = nullptr;
    EXPECT_LT(platform::shellGetFolderPath(nullptr, kLocalCreate, nullptr, platform::kFolderTypeDefault, none), 0);
}

}  // namespace
