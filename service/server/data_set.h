// A data set: every lookup kind loaded from one data directory, with its
// files checked against the directory's manifest, behind one Router. The
// service loads one at start and a new one on each SIGHUP.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "service/common/kind.h"
#include "service/server/router.h"

namespace chaxun::sites {

// Loads every kind with `loaders`, in order, from `data_dir`. With `verify`,
// DIR/SHA256SUMS is read first and each data file the kinds read that it
// lists must match its SHA-256 (data_manifest.h); a missing manifest loads
// unverified. The router's report ends with a line saying how the data was
// verified (how many files, which were not listed, or that nothing was).
// nullptr, with `error` naming the file, when the manifest cannot be parsed,
// a file does not match it, or a kind fails to load.
std::shared_ptr<const Router> load_data_set(const std::string& data_dir, const std::vector<KindLoader>& loaders,
                                            bool verify, std::string& error);

}  // namespace chaxun::sites
