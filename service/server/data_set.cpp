/*
 * Reads the manifest first, when verification is on and the file exists, then runs each loader in
 * order while a DataVerification over the directory is in scope. It gathers the report notes from
 * that object's counts before the scope ends, and hands the kinds and notes to Router::make, whose
 * router is returned as a shared const pointer. Any failure returns nullptr and leaves the message
 * in `error`.
 */
#include "service/server/data_set.h"

#include <optional>
#include <utility>

#include "service/common/data_manifest.h"
#include "service/common/mapped_file.h"

namespace chaxun::sites {

std::shared_ptr<const Router> load_data_set(const std::string& data_dir, const std::vector<KindLoader>& loaders,
                                            bool verify, std::string& error) {
  const std::string manifest_path = data_dir + "/" + std::string(kManifestName);
  std::optional<Manifest> manifest;
  if (verify && file_exists(manifest_path)) {
    const auto file = MappedFile::open(manifest_path, error);
    if (!file) return nullptr;
    const auto text = file->view().bytes(0, file->size());
    // A view that yields no bytes is parsed as empty text rather than skipped.
    manifest = parse_manifest(text.value_or(std::string_view()), error);
    if (!manifest) {
      error = manifest_path + ": " + error;
      return nullptr;
    }
  }

  std::vector<std::unique_ptr<Kind>> kinds;
  std::vector<std::string> notes;
  {
    // The pointer is null when verification is off or no manifest exists.
    DataVerification verification(data_dir, manifest ? &*manifest : nullptr);
    for (const KindLoader load : loaders) {
      // Cleared before each loader, so a loader that fails without a message gets the generic one
      // instead of stale text.
      error.clear();
      std::unique_ptr<Kind> kind = load(data_dir, error);
      if (!kind) {
        if (error.empty()) error = "a lookup kind failed to load";
        return nullptr;
      }
      kinds.push_back(std::move(kind));
    }
    const std::string manifest_name(kManifestName);
    if (!verify) {
      notes.push_back("data files not verified (--no-verify)");
    } else if (!manifest) {
      notes.push_back("data files not verified: no " + manifest_name + " in the data directory");
    } else {
      notes.push_back(manifest_name + ": " + std::to_string(verification.verified().size()) +
                      " data files verified");
      for (const std::string& name : verification.unlisted()) {
        notes.push_back(name + ": not listed in " + manifest_name + ", not verified");
      }
    }
  }
  // Route conflicts between kinds can still fail here.
  auto router = Router::make(std::move(kinds), error, std::move(notes));
  if (!router) return nullptr;
  return std::make_shared<const Router>(std::move(*router));
}

}  // namespace chaxun::sites
