// The layer rule of docs/architecture.md, checked against the includes of src/: a file includes
// its own folder and the layers below it only. The order is read from the document itself, so
// the document and the check cannot drift apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using LayerRanks = std::map<std::string, int>;  // folder ("core") or top-level file ("main.cpp")

std::string readText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The numbered items of the "The layers" section: "6. `effects/`, `entities/`, `bake/` — ...".
// The names in backticks before the dash share the item's rank.
LayerRanks parseLayers(const std::string& document) {
  LayerRanks ranks;
  std::istringstream lines(document);
  std::string line;
  bool inSection = false;
  const std::regex item(R"(^(\d+)\. (.*?) — )");
  const std::regex name("`([^`]+)`");
  while (std::getline(lines, line)) {
    if (line.rfind("## ", 0) == 0) inSection = line.rfind("## The layers", 0) == 0;
    std::smatch match;
    if (!inSection || !std::regex_search(line, match, item)) continue;
    const int rank = std::stoi(match[1].str());
    const std::string names = match[2].str();
    for (std::sregex_iterator it(names.begin(), names.end(), name), end; it != end; ++it) {
      std::string folder = (*it)[1].str();
      if (!folder.empty() && folder.back() == '/') folder.pop_back();
      ranks[folder] = rank;
    }
  }
  return ranks;
}

// The layer a path under src/ belongs to: its first folder, or the file itself at the top.
std::string layerOf(const std::string& relativePath) {
  const size_t slash = relativePath.find('/');
  return slash == std::string::npos ? relativePath : relativePath.substr(0, slash);
}

// Why `file` (relative to src/) may not include `include`, or nothing when it may. A quoted
// include without a folder names a file beside the includer; one whose folder is not a layer is
// a library's header.
std::optional<std::string> includeViolation(const LayerRanks& ranks, const std::string& file,
                                            const std::string& include) {
  if (include.find('/') == std::string::npos) return std::nullopt;
  const std::string from = layerOf(file), to = layerOf(include);
  if (from == to) return std::nullopt;
  const auto fromRank = ranks.find(from), toRank = ranks.find(to);
  if (fromRank == ranks.end() || toRank == ranks.end()) return std::nullopt;
  if (toRank->second < fromRank->second) return std::nullopt;
  const char* direction = toRank->second == fromRank->second ? "beside" : "above";
  return "src/" + file + " includes \"" + include + "\": " + to + " is " + direction + " " + from;
}

std::vector<std::string> violationsIn(const fs::path& sourceRoot, const LayerRanks& ranks) {
  std::vector<std::string> found;
  const std::regex quotedInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(sourceRoot)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
    const std::string file = fs::relative(entry.path(), sourceRoot).generic_string();
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch match;
      if (!std::regex_search(line, match, quotedInclude)) continue;
      if (auto why = includeViolation(ranks, file, match[1].str())) {
        found.push_back(*why + " (line " + std::to_string(number) + ")");
      }
    }
  }
  return found;
}

const fs::path kSourceRoot = fs::path(KALVERO_SOURCE_DIR) / "src";

LayerRanks documentedLayers() { return parseLayers(readText(fs::path(KALVERO_SOURCE_DIR) / "docs/architecture.md")); }

TEST(Architecture, EveryFolderOfSrcAndTheProgramHaveALayer) {
  const LayerRanks ranks = documentedLayers();
  for (const fs::directory_entry& entry : fs::directory_iterator(kSourceRoot)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(ranks.count(name)) << "src/" << name << " is not in the layers of docs/architecture.md";
  }
  // The ground is first and the program last.
  ASSERT_TRUE(ranks.count("platform") && ranks.count("core") && ranks.count("app") && ranks.count("main.cpp"));
  EXPECT_LT(ranks.at("platform"), ranks.at("core"));
  EXPECT_LT(ranks.at("app"), ranks.at("main.cpp"));
}

TEST(Architecture, NoIncludeOfSrcGoesUpOrSideways) {
  std::string report;
  for (const std::string& violation : violationsIn(kSourceRoot, documentedLayers())) report += violation + "\n";
  EXPECT_EQ(report, "");
}

TEST(Architecture, TheRuleTellsDownFromUpAndBeside) {
  const LayerRanks ranks = parseLayers(
      "# Layers\n"
      "## The layers, from the ground up\n"
      "1. `core/` — the ground, `cEngine` and more\n"
      "2. `render/` — GPU resources\n"
      "3. `effects/`, `entities/` — side by side\n"
      "   - `effects/` — a sub-item names no new rank\n"
      "4. `main.cpp` — the program\n"
      "## Where to look\n"
      "9. `core/` — outside the section: ignored\n");
  EXPECT_EQ(ranks, (LayerRanks{{"core", 1}, {"render", 2}, {"effects", 3}, {"entities", 3}, {"main.cpp", 4}}));

  struct Case {
    const char* file;
    const char* include;
    bool allowed;
  };
  const Case cases[] = {
      {"render/textures.cpp", "core/log.h", true},          // down
      {"render/textures.cpp", "render/textures.h", true},   // own folder
      {"render/textures.cpp", "image_decode.h", true},      // beside the file, no folder
      {"effects/bloom.cpp", "LinearMath/btVector3.h", true},  // a library's header
      {"main.cpp", "effects/bloom.h", true},
      {"core/engine.h", "render/texture.h", false},         // up
      {"effects/bloom.cpp", "entities/water.h", false},     // beside
      {"core/log.cpp", "entities/water.h", false},         // up two layers
  };
  for (const Case& c : cases) {
    const auto why = includeViolation(ranks, c.file, c.include);
    EXPECT_EQ(!why.has_value(), c.allowed) << c.file << " -> " << c.include << ": " << why.value_or("allowed");
  }
  EXPECT_EQ(includeViolation(ranks, "effects/bloom.cpp", "entities/water.h").value(),
            "src/effects/bloom.cpp includes \"entities/water.h\": entities is beside effects");
}

}  // namespace
