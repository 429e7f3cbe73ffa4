// The phone data readers on small files the tests write (a sound one and one
// broken in each way that matters) and on the real files.
#include "service/phone/phone_data.h"

#include <gtest/gtest.h>

#include "encoding/lossy_text.h"
#include "tests/service/phone/phone_test_support.h"
#include "tests/support/real_data.h"

namespace chaxun::sites::phone {
namespace {

using testing::make_blob;
using testing::make_bson;
using testing::make_zip;
using testing::ScratchDir;

// "江苏|常州|213000|0519|移动" and "河北|保定|71000|0312|联通虚拟" (the
// file's dropped leading zero: 071000).
const std::string kChangzhou = gbk_to_utf8_lossy("\xBD\xAD\xCB\xD5|\xB3\xA3\xD6\xDD|213000|0519|\xD2\xC6\xB6\xAF");
// Each record holds five pipe-separated fields; this one's postal code has five digits, which the
// reader pads to six (checked in the test below).
const std::string kBaoding =
    gbk_to_utf8_lossy("\xBA\xD3\xB1\xB1|\xB1\xA3\xB6\xA8|71000|0312|\xC1\xAA\xCD\xA8\xD0\xE9\xC4\xE2");

// Two records are shared by four seven-digit prefixes, each given with the index of its record,
// from the low end to the high end of the prefix range.
std::string sound_blob() {
  // Prefixes at both ends of the range, and two in one block.
  return make_blob({kChangzhou, kBaoding}, {{1300000, 1}, {1391234, 0}, {1391235, 1}, {1999999, 0}});
}

// Parses in-memory bytes under the name "phone2region.zdb", which every error message must begin
// with.
std::optional<MobilePrefixTable> parse_table(const std::string& file, std::string& error) {
  return MobilePrefixTable::parse(ByteView(file), "phone2region.zdb", error);
}

TEST(MobilePrefixTableTest, ReadsWrittenArchiveAndPadsPostalCodes) {
  // The same blob is read from both a deflated and a stored ZIP entry, so both ways of extracting
  // the archive are checked.
  for (const bool deflate : {true, false}) {
    SCOPED_TRACE(deflate ? "deflated" : "stored");
    std::string error;
    const auto table = parse_table(make_zip({{"phone2region.db", sound_blob()}}, deflate), error);
    ASSERT_TRUE(table) << error;
    // The count is of prefix entries (four), while the cities below are the two distinct records.
    EXPECT_EQ(table->record_count(), 4u);
    EXPECT_EQ(table->data_date(), "2025-02-01");
    const auto changzhou = table->find(1391234);
    ASSERT_TRUE(changzhou);
    EXPECT_EQ(changzhou->city->area_code, "0519");
    EXPECT_EQ(changzhou->city->postal_code, "213000");
    const auto baoding = table->find(1300000);
    ASSERT_TRUE(baoding);
    EXPECT_EQ(baoding->city->postal_code, "071000");  // leading zero put back
    EXPECT_TRUE(table->find(1999999));
    // Not held, and outside the range (no read outside the table).
    for (std::uint32_t prefix : {1391233u, 1391236u, 1299999u, 2000000u, 0u, 4294967295u})
      EXPECT_FALSE(table->find(prefix)) << prefix;
    EXPECT_EQ(table->cities().size(), 2u);
  }
}

TEST(MobilePrefixTableTest, RefusesBrokenFilesNamingThem) {
  const std::string blob = sound_blob();
  std::string wrong_crc = blob;
  wrong_crc[0] = static_cast<char>(wrong_crc[0] ^ 1);
  std::string cut_blob = blob.substr(0, blob.size() - 3);
  testing::reseal_blob(cut_blob);
  std::string index_past_end = blob;
  // The 20-byte header comes first, then each record after its one length byte; this sum is where
  // the block index starts.
  const std::size_t block_index = 20 + 1 + kChangzhou.size() + 1 + kBaoding.size();
  index_past_end[block_index + 4 * 5 + 1] = '\x7F';  // block 5's start far past the end
  // Each damaged blob is resealed so its checksum matches again, and the refusal has to come from
  // the later check the case names.
  testing::reseal_blob(index_past_end);
  std::string header_past_end = blob;
  header_past_end[18] = '\x7F';  // prefix index offset past the end
  testing::reseal_blob(header_past_end);
  std::string record_not_a_record = blob;
  record_not_a_record[record_not_a_record.size() - 4] = static_cast<char>(record_not_a_record.back() + 1);
  testing::reseal_blob(record_not_a_record);
  std::string record_past_area = blob;
  record_past_area[20] = '\xF0';  // first record's length runs into the index
  testing::reseal_blob(record_past_area);
  // A stored archive with one payload byte changed: the ZIP CRC no longer fits.
  std::string zip_crc = make_zip({{"phone2region.db", blob}}, false);
  // A stored entry holds the blob verbatim, so find locates the record text inside the archive and
  // one flipped bit breaks the entry's CRC.
  zip_crc[zip_crc.find(kChangzhou) + 2] ^= 1;

  const struct {
    const char* rule;
    std::string file;
  } rows[] = {
      {"empty file", ""},
      {"not a ZIP archive", "PK\x03\x04 not really"},
      {"ZIP entry fails its CRC", zip_crc},
      {"two entries in the archive", make_zip({{"a.db", blob}, {"b.db", blob}})},
      {"blob shorter than its header", make_zip({{"phone2region.db", blob.substr(0, 12)}})},
      {"blob CRC-32 wrong", make_zip({{"phone2region.db", wrong_crc}})},
      {"blob truncated (CRC resealed)", make_zip({{"phone2region.db", cut_blob}})},
      {"block index offset past the end", make_zip({{"phone2region.db", index_past_end}})},
      {"header offset past the end", make_zip({{"phone2region.db", header_past_end}})},
      {"prefix entry points inside a record", make_zip({{"phone2region.db", record_not_a_record}})},
      {"record length past the record area", make_zip({{"phone2region.db", record_past_area}})},
      {"malformed record text", make_zip({{"phone2region.db", make_blob({"a|b|c"}, {{1391234, 0}})}})},
  };
  // Every broken file must be refused, with the message beginning with the name given to parse.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rule);
    std::string error;
    EXPECT_FALSE(parse_table(row.file, error));
    EXPECT_EQ(error.rfind("phone2region.zdb: ", 0), 0u) << error;
  }
}

TEST(PrefixDescriptionsTest, ReadsKeysAndFindsLongestPrefix) {
  std::string error;
  const std::string file = make_bson({{"10", "Beijing"}, {"519", "Changzhou"}, {"139", "A"}, {"1391234", "B"}});
  const auto table = PrefixDescriptions::parse(ByteView(file), "g.bson", error);
  ASSERT_TRUE(table) << error;
  EXPECT_EQ(table->record_count(), 4u);
  // Both "139" and "1391234" match; the longer key wins.
  EXPECT_EQ(table->longest_prefix("13912345678").value_or(""), "B");
  EXPECT_EQ(table->longest_prefix("1391235").value_or(""), "A");
  // The second argument is the shortest key length that counts; "13" has only shorter matches.
  EXPECT_FALSE(table->longest_prefix("13", 3));  // only keys of 3 digits or more count
  EXPECT_FALSE(table->longest_prefix("139x"));   // digits only
  EXPECT_FALSE(table->exact("0519"));            // "519" and "0519" are different keys
  EXPECT_EQ(table->exact("519").value_or(""), "Changzhou");
}

TEST(PrefixDescriptionsTest, RefusesBrokenDocumentsNamingThem) {
  const std::string sound = make_bson({{"10", "Beijing"}, {"519", "Changzhou"}});
  std::string long_length = sound;
  // The first byte is the lowest byte of the document's little-endian length, so adding 4 declares
  // four bytes more than the file holds.
  long_length[0] = static_cast<char>(long_length[0] + 4);
  // {"10": int32 5}
  const std::string int_value("\x0D\0\0\0\x10" "10\0\x05\0\0\0\0", 13);
  const struct {
    const char* rule;
    std::string file;
  } rows[] = {
      {"empty file", ""},
      {"truncated document", sound.substr(0, sound.size() - 5)},
      {"length field past the end", long_length},
      {"key that is no number", make_bson({{"1a", "x"}})},
      {"value that is no string", int_value},
      {"invalid UTF-8 value", make_bson({{"10", "\xFF\xFE"}})},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rule);
    std::string error;
    EXPECT_FALSE(PrefixDescriptions::parse(ByteView(row.file), "g.bson", error));
    EXPECT_EQ(error.rfind("g.bson: ", 0), 0u) << error;
  }
}

TEST(PhoneDataFilesTest, RealFilesHoldTheirKnownRecords) {
  const std::string dir = test::real_data_dir({"phone2region.zdb"});
  if (dir.empty()) GTEST_SKIP() << "CHAXUN_DATA_DIR with phone2region.zdb not set";
  std::string error;
  const auto table = MobilePrefixTable::load(dir + "/phone2region.zdb", error);
  ASSERT_TRUE(table) << error;
  // These counts and the version hold for one build of the installed file only.
  EXPECT_EQ(table->record_count(), 517258u);
  EXPECT_EQ(table->version(), 20250201u);
  EXPECT_EQ(table->cities().size(), 363u);
  const auto entry = table->find(1391234);
  ASSERT_TRUE(entry);
  EXPECT_EQ(utf8_to_gbk_lossy(entry->city->province + "|" + entry->city->city), "\xBD\xAD\xCB\xD5|\xB3\xA3\xD6\xDD");  // 江苏|常州
  EXPECT_EQ(entry->city->postal_code, "213000");
  EXPECT_EQ(entry->city->area_code, "0519");
  EXPECT_EQ(utf8_to_gbk_lossy(entry->carrier), "\xD2\xC6\xB6\xAF");  // 移动
  // After padding, every city's postal code has six digits, including those stored with five.
  for (const City& city : table->cities()) EXPECT_EQ(city.postal_code.size(), 6u) << city.postal_code;

  // The BSON files are checked only when both are installed; the phone2region checks above have
  // already run.
  if (test::real_data_dir({"geocodes-zh-86.bson", "carrier-zh-86.bson"}).empty()) GTEST_SKIP() << "libphonenumber BSON files not installed";
  const auto geocodes = PrefixDescriptions::load(dir + "/geocodes-zh-86.bson", error);
  ASSERT_TRUE(geocodes) << error;
  EXPECT_EQ(geocodes->record_count(), 130146u);
  EXPECT_EQ(utf8_to_gbk_lossy(geocodes->exact("519").value_or("")), "\xBD\xAD\xCB\xD5\xCA\xA1\xB3\xA3\xD6\xDD\xCA\xD0");  // 江苏省常州市
  const auto carriers = PrefixDescriptions::load(dir + "/carrier-zh-86.bson", error);
  ASSERT_TRUE(carriers) << error;
  EXPECT_EQ(carriers->record_count(), 63u);
  EXPECT_EQ(utf8_to_gbk_lossy(carriers->longest_prefix("1391234").value_or("")), "\xD6\xD0\xB9\xFA\xD2\xC6\xB6\xAF");  // 中国移动
}

}  // namespace
}  // namespace chaxun::sites::phone
