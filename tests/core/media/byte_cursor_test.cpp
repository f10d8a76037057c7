/*
 * Checks ByteCursor, a reader over a fixed byte range, and BoundedFile, which reads regions of a
 * file. ByteCursor reads fixed-width integers in both byte orders, synchsafe values and
 * sub-ranges. A read that does not fit fails, leaves the position where it was and never touches
 * bytes past the range. BoundedFile and read_file_region clamp offsets and lengths to the file
 * size, so a damaged size field cannot cause oversized reads.
 */
#include "media/byte_cursor.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <limits>

#include "platform/files.h"

namespace kk::media {
namespace {

TEST(ByteCursor, ReadsBothByteOrders) {
    const std::array<std::uint8_t, 8> raw{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    ByteCursor c{std::span<const std::uint8_t>(raw)};
    EXPECT_EQ(c.u16be(), 0x0102);
    EXPECT_EQ(c.u16le(), 0x0403);
    EXPECT_EQ(c.u24be(), 0x050607u);
    // The reads consumed 2 + 2 + 3 = 7 of the 8 bytes.
    EXPECT_EQ(c.remaining(), 1u);
    ASSERT_TRUE(c.seek(0));
    EXPECT_EQ(c.u24le(), 0x030201u);
    ASSERT_TRUE(c.seek(0));
    EXPECT_EQ(c.u32be(), 0x01020304u);
    // The two 4-byte reads consume all 8 bytes, so the cursor is at its end.
    EXPECT_EQ(c.u32le(), 0x08070605u);
    EXPECT_TRUE(c.at_end());
    ASSERT_TRUE(c.seek(0));
    EXPECT_EQ(c.u64be(), 0x0102030405060708ull);
    ASSERT_TRUE(c.seek(0));
    EXPECT_EQ(c.u64le(), 0x0807060504030201ull);
}

TEST(ByteCursor, SynchsafeUsesSevenBitsOfEachByte) {
    ByteCursor c(std::string_view("\x00\x00\x02\x01\xFF\xFF\xFF\xFF", 8));
    // Worked out from the expected values: 0x02 << 7 | 0x01 = 257. For the 0xFF bytes, only 4 × 7
    // = 28 bits count, giving 0x0FFFFFFF.
    EXPECT_EQ(c.synchsafe32(), 257u);
    EXPECT_EQ(c.synchsafe32(), 0x0FFFFFFFu);
}

TEST(ByteCursor, FailedReadsKeepThePositionAndNeverReadBeyond) {
    // The cursor sees only the first three bytes of a larger buffer: nothing behind them may be read.
    const std::string raw("\x11\x22\x33\x44\x55", 5);
    // The limit is 3 even though raw holds 5 bytes.
    ByteCursor c(raw.data(), 3);
    ASSERT_TRUE(c.skip(1));
    // After skip(1), two bytes remain, so every read of three or more bytes fails. match also
    // fails although bytes 22 33 44 exist in raw, which proves the limit holds.
    EXPECT_FALSE(c.u32be());
    EXPECT_FALSE(c.u24le());
    EXPECT_FALSE(c.u64le());
    EXPECT_FALSE(c.synchsafe32());
    EXPECT_FALSE(c.bytes(3));
    EXPECT_FALSE(c.take(3));
    char dst[4];
    EXPECT_FALSE(c.copy(dst, 3));
    EXPECT_FALSE(c.skip(3));
    EXPECT_FALSE(c.seek(4));
    EXPECT_FALSE(c.match("\x22\x33\x44"));
    EXPECT_EQ(c.pos(), 1u);
    EXPECT_EQ(c.u16be(), 0x2233);
    EXPECT_FALSE(c.u8());
    EXPECT_TRUE(c.seek(3)); // the end itself is a valid position
    EXPECT_EQ(c.rest(), "");
}

// With the position at 2, adding a size near SIZE_MAX would wrap to a small number. Each call must
// reject it instead.
TEST(ByteCursor, HugeSizesFromAFileDoNotWrap) {
    ByteCursor c(std::string_view("abcdef"));
    ASSERT_TRUE(c.skip(2));
    const auto huge = std::numeric_limits<std::size_t>::max();
    EXPECT_FALSE(c.skip(huge));
    EXPECT_FALSE(c.bytes(huge));
    EXPECT_FALSE(c.take(huge - 1));
    EXPECT_FALSE(c.peek_u32be(huge - 2));
    EXPECT_FALSE(c.peek_u16be(huge));
    EXPECT_FALSE(c.peek_u8(6));
    // Peek offsets count from the start of the buffer: offset 2 reads "cdef" little-endian as
    // 0x66656463. Offset 6 is the end, so peek_u8(6) fails.
    EXPECT_EQ(c.peek_u32le(2), 0x66656463u);
    EXPECT_EQ(c.pos(), 2u);
}

TEST(ByteCursor, TakeGivesASubCursorLimitedToTheChunk) {
    ByteCursor c(std::string_view("RIFF\x04\x00\x00\x00WAVEtail", 16));
    EXPECT_TRUE(c.match("RIFF"));
    auto size = c.u32le();
    ASSERT_TRUE(size);
    // take(4) returns a cursor bounded to "WAVE" and advances the parent past it, so the parent's
    // rest is "tail".
    auto chunk = c.take(*size);
    ASSERT_TRUE(chunk);
    EXPECT_TRUE(chunk->looking_at("WAVE"));
    EXPECT_EQ(chunk->all(), "WAVE");
    EXPECT_TRUE(chunk->skip(4));
    EXPECT_FALSE(chunk->u8());
    EXPECT_EQ(c.rest(), "tail");
}

TEST(ByteCursor, EmptyBufferReadsNothing) {
    ByteCursor c;
    EXPECT_TRUE(c.at_end());
    EXPECT_FALSE(c.u8());
    // A zero-length read and an empty match succeed even on an empty buffer.
    EXPECT_TRUE(c.bytes(0));
    EXPECT_EQ(c.rest(), "");
    EXPECT_TRUE(c.match(""));
}

class BoundedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::path(KK_BINARY_DIR) / "media_bounded_file";
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "ten.bin").string();
        ASSERT_TRUE(kk::platform::write_file(path_, "0123456789"));
    }
    std::filesystem::path dir_;
    std::string path_;
};

TEST_F(BoundedFileTest, ReadsAreLimitedByTheFileSize) {
    auto f = BoundedFile::open(path_);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->size(), 10u);
    EXPECT_EQ(f->read(0, 4), "0123");
    // A length taken from a damaged size field: only what the file holds is allocated and read.
    EXPECT_EQ(f->read(7, std::numeric_limits<std::uint64_t>::max()), "789");
    // read clamps to what is there. read_exact succeeds only if the whole length fits: 6 + 4 = 10
    // passes, 6 + 5 = 11 fails. Offset 11 fails even with length 0. read_into returns the count:
    // from offset 8, two bytes.
    EXPECT_EQ(f->read(10, 5), "");
    EXPECT_EQ(f->read(std::numeric_limits<std::uint64_t>::max(), 5), "");
    EXPECT_EQ(f->read_exact(6, 4), "6789");
    EXPECT_FALSE(f->read_exact(6, 5));
    EXPECT_FALSE(f->read_exact(11, 0));
    EXPECT_FALSE(f->read_exact(1, std::numeric_limits<std::uint64_t>::max()));
    char buf[8];
    EXPECT_EQ(f->read_into(8, buf, sizeof buf), 2);
    EXPECT_EQ(f->read_into(20, buf, sizeof buf), 0);
    EXPECT_EQ(read_file_region(path_, 2, 3), "234");
}

TEST_F(BoundedFileTest, MissingFilesAndFoldersDoNotOpen) {
    std::string error;
    EXPECT_FALSE(BoundedFile::open((dir_ / "missing.bin").string(), &error));
    EXPECT_NE(error.find("missing.bin"), std::string::npos);
    EXPECT_FALSE(BoundedFile::open(dir_.string()));
    EXPECT_FALSE(read_file_region((dir_ / "missing.bin").string(), 0, 1));
}

} // namespace
} // namespace kk::media
