/*
 * Tests the platform layer's basic services: random numbers, memory and file streams, message
 * hooks, number reading and system queries. Much of this rests on process-wide state, so the tests
 * set the seed, hooks, separator or locale variables they need before checking anything. Scope
 * objects hold the hooks and the separator, while the locale variables are saved and put back by
 * hand. The stream tests work on real temporary paths, which they remove at their end.
 */
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "platform/numtext.h"
#include "platform/random.h"
#include "platform/streams.h"
#include "platform/system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace sx;

TEST(Random, SequenceFromStateZero) {
    RandSeed = 0;
    // Each state is the one before times 134775813 plus 1, kept to 32 bits. The call returns the
    // new state, so the first value from 0 is 1.
    const uint32_t expected[] = {1u, 134775814u, 3698175007u, 870078620u};
    for (uint32_t e : expected) EXPECT_EQ(NextRandState(), e);
}

TEST(Random, RealAndIntegerDrawsUseTheNewState) {
    RandSeed = 0;
    // The state steps to 1 before it is divided by 2^32; the old state would give 0.
    EXPECT_DOUBLE_EQ(Random(), 1.0 / 4294967296.0);
    RandSeed = 0;
    EXPECT_EQ(RandomInt(10), 0); // state 1: high bits of 10 * 1
    // 10 * 134775814 is 1347758140, still below 2^32, so this draw is 0 as well.
    EXPECT_EQ(RandomInt(10), static_cast<int>((10ull * 134775814u) >> 32));
    RandSeed = 0xFFFFFFFEu; // next state is 0xFFFFFFFF * ... wraps; must stay below n
    for (int i = 0; i < 1000; ++i) {
        // The first state here is 0xEFEEF7F7; the high half of 7 times it is 6. Treating the state
        // as signed would make the result negative.
        int v = RandomInt(7);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 7);
    }
}

TEST(Streams, MemoryAndFileRoundTrip) {
    std::vector<uint8_t> data(100000);
    // The pattern repeats only every 256 bytes, so data shifted by less than that fails the
    // comparison.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31 + 7);
    TMemoryStream m;
    m.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    EXPECT_EQ(m.Size(), 100000);
    std::string path;
    int fd = CreateTempFile("sxtest", false, &path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // The whole buffer is saved, although the write left the position at its end.
    m.SaveToFile(path);
    {
        TFileStream f(path, TFileStream::fmOpenRead);
        EXPECT_EQ(f.Size(), 100000);
        std::vector<uint8_t> back(data.size());
        f.ReadBuffer(back.data(), static_cast<int64_t>(back.size()));
        EXPECT_EQ(back, data);
        uint8_t extra;
        // At the end of the file a read throws instead of returning short, and the stream still
        // works after a new SetPosition.
        EXPECT_THROW(f.ReadBuffer(&extra, 1), EReadError);
        f.SetPosition(50);
        f.ReadBuffer(&extra, 1);
        EXPECT_EQ(extra, data[50]);
    }
    TMemoryStream m2;
    m2.LoadFromFile(path);
    EXPECT_EQ(m2.Data(), data);
    EXPECT_TRUE(DeleteFile(path));
    EXPECT_THROW(TFileStream(path, TFileStream::fmOpenRead), EStreamError);
}

// Only regular files open: a FIFO without a writer, a device or a folder is
// refused at once, in every mode, and a FIFO stays a FIFO.
TEST(Streams, OnlyRegularFilesOpen) {
    std::string dir;
    int fd = CreateTempFile("sxfifo", false, &dir);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // Only the unique name is wanted: the file makes way for a folder of that name.
    DeleteFile(dir);
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    const std::string fifo = dir + "/p.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        const char* why;
    } cases[] = {{fifo, "Not a regular file"}, {"/dev/null", "Not a regular file"}, {dir, "Is a directory"}};
    for (const Case& c : cases)
        for (auto mode : {TFileStream::fmOpenRead, TFileStream::fmOpenReadWrite, TFileStream::fmCreate}) {
            SCOPED_TRACE(c.path + " mode " + std::to_string(mode));
            try {
                TFileStream f(c.path, mode);
                ADD_FAILURE() << "opened";
            } catch (const EStreamError& e) {
                // A folder opened for writing is refused by the system itself.
                if (c.path != dir || mode == TFileStream::fmOpenRead) {
                    EXPECT_NE(e.Message().find(c.why), std::string::npos) << e.Message();
                }
            }
        }
    // A create mode that replaced the path before looking at it would leave a regular file here.
    struct stat st {};
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ::unlink(fifo.c_str());
    ::rmdir(dir.c_str());
}

TEST(Streams, MemorySeekPastEndGrowsOnWrite) {
    TMemoryStream m;
    m.Seek(10, TSeekOrigin::Beginning);
    uint8_t b = 5;
    m.WriteBuffer(&b, 1);
    EXPECT_EQ(m.Size(), 11);
    // The gap of ten bytes before the written one is filled with zeros.
    EXPECT_EQ(m.Data()[0], 0);
    EXPECT_THROW(m.Seek(-1, TSeekOrigin::Beginning), EStreamError);
    // The write left the position at 11; shrinking pulls it back to the new end.
    m.SetSize(3);
    EXPECT_EQ(m.Position(), 3);
}

TEST(Messages, HooksCanBeScripted) {
    std::vector<std::string> shown;
    int pumps = 0;
    MessageHooks h;
    h.showMessage = [&](const std::string& t) { shown.push_back(t); };
    // Answers No where the default answers Yes, so the result shows which of the two was asked.
    h.messageDlg = [](const std::string&, TMsgDlgType, TMsgDlgButtons b) { return (b & mbNo) ? mrNo : mrOk; };
    h.processMessages = [&] { ++pumps; };
    {
        ScopedMessageHooks scoped(h);
        ShowMessage("Esc pressed");
        EXPECT_EQ(MessageDlg("Save changes?", TMsgDlgType::Confirmation, mbYesNoCancel), mrNo);
        ProcessMessages();
        ProcessMessages();
    }
    EXPECT_EQ(shown, std::vector<std::string>{"Esc pressed"});
    EXPECT_EQ(pumps, 2);
    // Restored: the headless default answers Yes without asking anybody.
    EXPECT_EQ(MessageDlg("?", TMsgDlgType::Confirmation, mbYesNoCancel), mrYes);
}

TEST(NumText, ConversionsFollowTheDecimalSeparator) {
    EXPECT_EQ(StrToInt(" 42 "), 42);
    EXPECT_THROW(StrToInt("4x2"), EConvertError);
    EXPECT_THROW(StrToInt("99999999999"), EConvertError);
    EXPECT_DOUBLE_EQ(StrToFloat("12.5"), 12.5);
    {
        ScopedDecimalSeparator comma(',');
        EXPECT_DOUBLE_EQ(StrToFloat("12,5"), 12.5);
        // The point is not accepted as a second choice while the comma is set.
        EXPECT_THROW(StrToFloat("12.5"), EConvertError);
    }
    try {
        StrToFloat("abc");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'abc' is not a valid floating point value");
    }
}

TEST(System, MemoryTickAndCheckedArithmetic) {
    auto mem = AvailablePhysicalMemory();
    ASSERT_TRUE(mem.has_value());
    EXPECT_GT(*mem, 0u);
    uint32_t a = GetTickCount();
    // Unsigned subtraction stays right if the counter wraps between the calls: from 0xFFFFFFF0 to
    // 5 is 21.
    EXPECT_LE(GetTickCount() - a, 1000u);
    // The product, 10000000000, is above the 32-bit limit of 2147483647.
    EXPECT_THROW(CheckedMul<int32_t>(100000, 100000), EIntOverflow);
    EXPECT_EQ(CheckedAdd<int32_t>(2, 3), 5);
}

TEST(System, UserLanguageFromTheFirstSetLocaleVariable) {
    struct Saved {
        const char* name;
        // Empty when the variable was not set, which the restore keeps apart from one set to an
        // empty text.
        std::optional<std::string> value;
    };
    std::vector<Saved> saved;
    for (const char* n : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(n);
        // The text is copied before unsetenv, which may invalidate the pointer from getenv.
        saved.push_back({n, v ? std::optional<std::string>(v) : std::nullopt});
        ::unsetenv(n);
    }
    EXPECT_EQ(UserLanguageCode(), "");
    const struct {
        const char* lang;
        const char* code;
    } cases[] = {{"de_DE.UTF-8", "de"}, {"pt_BR", "pt"}, {"ru.KOI8-R", "ru"}, {"el@euro", "el"}, {"C", "c"}, {"", ""}};
    for (const auto& c : cases) {
        ::setenv("LANG", c.lang, 1);
        EXPECT_EQ(UserLanguageCode(), c.code) << c.lang;
    }
    ::setenv("LANG", "fr_FR", 1);
    ::setenv("LC_MESSAGES", "it_IT", 1);
    // LANG still says fr: LC_MESSAGES goes before it, and LC_ALL, set next, goes before both.
    EXPECT_EQ(UserLanguageCode(), "it");
    ::setenv("LC_ALL", "nl_NL.UTF-8", 1);
    EXPECT_EQ(UserLanguageCode(), "nl");
    // Reached after a mismatch too, since EXPECT does not leave the test.
    for (const Saved& s : saved) {
        if (s.value) ::setenv(s.name, s.value->c_str(), 1);
        else ::unsetenv(s.name);
    }
}
