// Helpers of the phone kind's tests: a scratch directory, writers of small
// phone2region archives and BSON documents, and the real data directory.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace chaxun::sites::phone::testing {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  // Writes `bytes` to path()/name and returns the file's path.
  std::string write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

// A phone2region blob: the header (CRC-32 of the rest, version, the three
// offsets), the records ("province|city|postal|area|carrier", UTF-8), the block
// index and the prefix index. `entries` (prefix, record number) in ascending
// prefix order.
std::string make_blob(const std::vector<std::string>& records,
                      const std::vector<std::pair<std::uint32_t, int>>& entries, std::uint32_t version = 20250201);
// Writes the blob's CRC-32 into its first four bytes again (after an edit).
void reseal_blob(std::string& blob);
// A ZIP archive (bytes) holding `entries` (name, content), stored or deflated.
std::string make_zip(const std::vector<std::pair<std::string, std::string>>& entries, bool deflate = true);

// The area codes of the 40 largest cities, with the lone codes beside ranges
// that do not exist (0335, 0349, 0580, 0701): code, the city's name (UTF-8).
inline constexpr std::pair<const char*, const char*> kCityAreaCodes[] = {
    {"023", "重庆"},    {"021", "上海"}, {"010", "北京"}, {"028", "成都"},   {"020", "广州"}, {"0755", "深圳"},
    {"022", "天津"},    {"027", "武汉"}, {"029", "西安"}, {"0512", "苏州"},  {"0371", "郑州"}, {"0571", "杭州"},
    {"0311", "石家庄"}, {"0539", "临沂"}, {"0769", "东莞"}, {"0532", "青岛"}, {"0731", "长沙"}, {"0451", "哈尔滨"},
    {"0377", "南阳"},   {"0574", "宁波"}, {"0551", "合肥"}, {"0757", "佛山"}, {"024", "沈阳"},   {"0531", "济南"},
    {"025", "南京"},    {"0536", "潍坊"}, {"0871", "昆明"}, {"0394", "周口"}, {"0310", "邯郸"},  {"0530", "菏泽"},
    {"0771", "南宁"},   {"0558", "阜阳"}, {"0431", "长春"}, {"0312", "保定"}, {"0595", "泉州"},  {"0516", "徐州"},
    {"0370", "商丘"},   {"0577", "温州"}, {"0591", "福州"}, {"0411", "大连"}, {"0335", "秦皇岛"}, {"0349", "朔州"},
    {"0580", "舟山"},   {"0701", "鹰潭"},
};

// One BSON document of string fields (key, UTF-8 value).
std::string make_bson(const std::vector<std::pair<std::string, std::string>>& fields);

}  // namespace chaxun::sites::phone::testing
