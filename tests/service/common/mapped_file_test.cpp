/*
 * Tests a bounds-checked little-endian byte reader and a file loader that hands out such readers.
 * ByteView's accessors return an empty optional instead of reading past the end, including when
 * offset plus length would overflow size_t. MappedFile::open fills an error string when it fails.
 * On success it yields a single owner whose view() keeps every loaded byte readable after the file
 * on disk is changed or removed. Loader tests get a scratch directory from ScratchDirTest and
 * create their inputs with write().
 */
#include "service/common/mapped_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/support/scratch_dir.h"

namespace chaxun::sites {
namespace {

TEST(ByteViewTest, ReadsStopAtTheEnd) {
  // Eight counting bytes for the integer reads come first. Then come "hi", a zero, and a lone 'x',
  // so c_string has one terminated string and one unterminated tail. The buffer is 12 bytes in
  // all.
  const std::uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 'h', 'i', 0x00, 'x'};
  const ByteView view(bytes, sizeof bytes);
  EXPECT_EQ(view.u8(0), 0x01u);
  EXPECT_EQ(view.u16le(0), 0x0201u);
  // u24le at offset 1 takes 0x02, 0x03 and 0x04, lowest first, which gives 0x040302.
  EXPECT_EQ(view.u24le(1), 0x040302u);
  EXPECT_EQ(view.u32le(0), 0x04030201u);
  EXPECT_EQ(view.u64le(0), 0x0807060504030201ull);
  // Offset 8 plus 4 equals the size of 12, so this read just fits. 'h' (0x68), 'i' (0x69), 0x00
  // and 'x' (0x78) assemble to 0x78006968.
  EXPECT_EQ(view.u32le(8), 0x7800'6968u) << "the last whole word";
  EXPECT_EQ(view.u8(11), std::optional<std::uint32_t>('x'));

  struct Case {
    std::size_t offset;
    const char* comment;
  } past_end[] = {
      {9, "a word that reaches one byte past the end"},
      {12, "at the end"},
      {13, "past the end"},
      {SIZE_MAX, "an offset that would wrap around"},
      {SIZE_MAX - 2, "an offset whose end wraps around"},
  };
  // Every offset must fail for 4- and 8-byte reads and for a 4-byte slice. For SIZE_MAX - 2,
  // adding 4 wraps to 1, so a check on the wrapped sum alone would pass.
  for (const Case& c : past_end) {
    SCOPED_TRACE(c.comment);
    EXPECT_FALSE(view.u32le(c.offset));
    EXPECT_FALSE(view.u64le(c.offset));
    EXPECT_FALSE(view.bytes(c.offset, 4));
  }
  EXPECT_FALSE(view.u64le(5)) << "eight bytes reaching past the end";
  EXPECT_FALSE(view.u8(12));

  // A zero-length slice at offset 12, equal to the size, succeeds, while u8(12) above fails.
  // Slices may end exactly at the end; single reads may not start there.
  EXPECT_EQ(view.bytes(12, 0), std::optional<std::string_view>("")) << "nothing at the end is inside";
  EXPECT_FALSE(view.bytes(0, 13));
  EXPECT_FALSE(view.bytes(1, SIZE_MAX)) << "a length that would wrap around";

  EXPECT_EQ(view.c_string(8), std::optional<std::string_view>("hi"));
  EXPECT_EQ(view.c_string(10), std::optional<std::string_view>(""));
  // Offset 11 holds 'x' and the buffer ends before any zero byte. The result is empty rather than
  // a string running to the end.
  EXPECT_FALSE(view.c_string(11)) << "no zero byte before the end";
  EXPECT_FALSE(view.c_string(12));

  // A default ByteView behaves as zero bytes long: every read fails, but an empty slice at 0
  // succeeds.
  const ByteView empty;
  EXPECT_FALSE(empty.u8(0));
  EXPECT_FALSE(empty.c_string(0));
  EXPECT_EQ(empty.bytes(0, 0), std::optional<std::string_view>(""));
}

class MappedFileTest : public test::ScratchDirTest {};

TEST_F(MappedFileTest, MapsTheWholeFile) {
  const std::string path = write("data.db", std::string("ab\0cd", 5));
  std::string error;
  auto file = MappedFile::open(path, error);
  ASSERT_TRUE(file) << error;
  EXPECT_EQ(file->size(), 5u);
  EXPECT_EQ(file->view().bytes(0, 5), std::optional<std::string_view>(std::string_view("ab\0cd", 5)));
  // Moving keeps one owner of the mapping.
  MappedFile moved = std::move(*file);
  EXPECT_EQ(moved.view().u8(3), std::optional<std::uint32_t>('c'));
  // The moved-from object reports size 0, and the file stays on disk, so moving releases nothing
  // on disk.
  EXPECT_EQ(file->size(), 0u);
  EXPECT_TRUE(file_exists(path));
}

TEST_F(MappedFileTest, AFileChangedOnDiskLeavesTheBytesHeldAlone) {
  const std::string content(100000, 'd');
  struct Case {
    void (*change)(const std::string& path);
    const char* comment;
  } cases[] = {
      {[](const std::string& path) { std::filesystem::resize_file(path, 0); }, "truncated to nothing"},
      {[](const std::string& path) { std::filesystem::resize_file(path, 10); }, "cut short"},
      {[](const std::string& path) { std::ofstream(path, std::ios::binary | std::ios::trunc) << "new"; }, "rewritten"},
      {[](const std::string& path) { std::filesystem::remove(path); }, "removed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    // Each iteration writes the full content again under the same name, which also restores the
    // file after the removal case.
    const std::string path = write("changing.db", content);
    std::string error;
    auto file = MappedFile::open(path, error);
    ASSERT_TRUE(file) << error;
    c.change(path);
    // Every byte is still readable (a mapping would fault here).
    ASSERT_EQ(file->size(), content.size());
    EXPECT_EQ(file->view().bytes(0, content.size()), std::optional<std::string_view>(content));
  }
}

TEST_F(MappedFileTest, EmptyFileMapsToAnEmptyView) {
  std::string error;
  auto file = MappedFile::open(write("empty.db", ""), error);
  ASSERT_TRUE(file) << error;
  EXPECT_EQ(file->size(), 0u);
  EXPECT_FALSE(file->view().u8(0));
}

TEST_F(MappedFileTest, ErrorsNameTheFile) {
  struct Case {
    std::string path;
    const char* says;
    const char* comment;
  } cases[] = {
      {(dir_ / "missing.db").string(), "cannot open", "a missing file"},
      {dir_.string(), "not a regular file", "a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    std::string error;
    EXPECT_FALSE(MappedFile::open(c.path, error));
    // rfind from position 0 checks that the message starts with the path followed by ": ".
    EXPECT_EQ(error.rfind(c.path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  // A failed open must not create the missing file.
  EXPECT_FALSE(file_exists((dir_ / "missing.db").string()));
}

}  // namespace
}  // namespace chaxun::sites
