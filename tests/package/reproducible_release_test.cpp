// A reproducible release: packing one build twice, installing it twice with
// --strip, and building it from scratch in two folders give the same bytes. The only
// time recorded is SOURCE_DATE_EPOCH: in every archive entry, and in the PE
// header of each binary that stripping rewrote (or the link's own, which
// stripping kept).
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "package_run.h"

namespace {

using namespace package_test;
using wine_test::read_file;
using wine_test::sandbox;

// 2023-11-14 22:13:20 UTC, an even second (zip stores times in two-second steps).
constexpr std::uint32_t source_date = 1700000000;
const std::string source_date_text = std::to_string(source_date);
const char* const pe_files[] = {"bin/quorrel.dll", "bin/quorrel-view.exe"};

std::uint32_t little_endian(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
  return value;
}

// The TimeDateStamp of a PE file's COFF header; 0xFFFFFFFF for a file that is not one.
std::uint32_t pe_time_stamp(const fs::path& file) {
  std::string bytes = read_file(file);
  if (bytes.size() < 0x40) return 0xFFFFFFFF;
  std::uint32_t header = little_endian(bytes, 0x3C, 4);
  if (bytes.size() < header + 12 || bytes.compare(header, 4, std::string("PE\0\0", 4)) != 0)
    return 0xFFFFFFFF;
  return little_endian(bytes, header + 8, 4);
}

// Each binary's stamp is the source date (GNU strip wrote it) or the build
// tree's own (the link's, kept by llvm-strip); never the time of the install.
void expect_no_time_of_its_own(const fs::path& tree, const std::string& what) {
  for (const char* file : pe_files) {
    std::uint32_t built = pe_time_stamp(fs::path(QUORREL_CROSS_TREE) / file);
    std::uint32_t shipped = pe_time_stamp(tree / file);
    EXPECT_TRUE(shipped == source_date || shipped == built)
        << what << ": " << file << " stamped " << shipped << ", built with " << built
        << ", source date " << source_date;
  }
}

struct zip_entry {
  std::string name;
  std::uint32_t dos_time = 0;  // date in the high 16 bits, time in the low
  std::uint32_t extra_bytes = 0;
};

// The entries of a zip archive's central directory, in their order.
std::vector<zip_entry> zip_entries(const std::string& zip) {
  std::size_t end = zip.rfind(std::string("PK\5\6", 4));
  if (end == std::string::npos || zip.size() < end + 22) return {};
  std::size_t count = little_endian(zip, end + 10, 2);
  std::size_t at = little_endian(zip, end + 16, 4);
  std::vector<zip_entry> entries;
  for (std::size_t i = 0; i < count && zip.size() >= at + 46; ++i) {
    if (zip.compare(at, 4, std::string("PK\1\2", 4)) != 0) break;
    std::size_t name_size = little_endian(zip, at + 28, 2);
    std::size_t extra_size = little_endian(zip, at + 30, 2);
    std::size_t comment_size = little_endian(zip, at + 32, 2);
    entries.push_back({zip.substr(at + 46, name_size),
                       little_endian(zip, at + 14, 2) << 16 | little_endian(zip, at + 12, 2),
                       static_cast<std::uint32_t>(extra_size)});
    at += 46 + name_size + extra_size + comment_size;
  }
  return entries;
}

std::uint32_t dos_time_of(std::time_t when) {
  std::tm utc{};
  gmtime_r(&when, &utc);
  return static_cast<std::uint32_t>((utc.tm_year - 80) << 9 | (utc.tm_mon + 1) << 5 | utc.tm_mday)
             << 16 |
         static_cast<std::uint32_t>(utc.tm_hour << 11 | utc.tm_min << 5 | utc.tm_sec / 2);
}

TEST(reproducible_release, two_packs_of_one_build_give_the_same_bytes) {
  sandbox box;
  std::string first = read_file(packed_archive(box / "first", QUORREL_CROSS_TREE, source_date_text));
  std::string second =
      read_file(packed_archive(box / "second", QUORREL_CROSS_TREE, source_date_text));
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(first == second) << "the two archives differ";

  // Sorted entries, each dated the source date (as UTC) and nothing else: no
  // access or change time, no owner, which differ between runs and machines.
  std::vector<zip_entry> entries = zip_entries(first);
  ASSERT_FALSE(entries.empty());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].name);
    EXPECT_EQ(entries[i].dos_time, dos_time_of(source_date));
    EXPECT_EQ(entries[i].extra_bytes, 0u);
    if (i > 0) EXPECT_LT(entries[i - 1].name, entries[i].name);
  }

  fs::path unpacked = box / "unpacked";
  fs::create_directories(unpacked);
  command_result unpacking = run_command({"sh", "-c", "cd \"$1\" && \"$2\" -E tar xf \"$3\"",
                                          "unpack", unpacked.string(), QUORREL_CMAKE,
                                          (box / "first" / archive_name()).string()});
  ASSERT_EQ(unpacking.exit_code, 0) << unpacking.output;
  std::string top = archive_name();
  expect_no_time_of_its_own(unpacked / top.substr(0, top.size() - 4), "archive");
}

TEST(reproducible_release, two_stripped_installs_give_the_same_bytes) {
  sandbox box;
  for (const char* prefix : {"first", "second"}) {
    command_result installed =
        run_command({"env", "SOURCE_DATE_EPOCH=" + source_date_text, QUORREL_CMAKE, "--install",
                     QUORREL_CROSS_TREE, "--strip", "--prefix", (box / prefix).string()});
    ASSERT_EQ(installed.exit_code, 0) << installed.output;
  }
  std::vector<std::string> files = files_below(box / "first");
  ASSERT_FALSE(files.empty());
  EXPECT_EQ(files, files_below(box / "second"));
  for (const std::string& file : files)
    EXPECT_TRUE(read_file(box / "first" / file) == read_file(box / "second" / file)) << file;
  expect_no_time_of_its_own(box / "first", "install --strip");
}

// Two checkouts in two folders, each built from scratch with the tree's preset
// and packed: what a user does to check a release. Archive, images and PDBs
// come out the same, though the folders' names differ in length, and one holds
// a space and a non-ASCII letter.
TEST(reproducible_release, two_checkouts_in_two_folders_build_the_same_bytes) {
  sandbox box;
  const fs::path checkouts[] = {box / "first" / "quorrel", box / "second, r\xc3\xa9sum\xc3\xa9" / "quorrel"};
  std::vector<std::string> archives;
  for (const fs::path& checkout : checkouts) {
    SCOPED_TRACE(checkout);
    fs::create_directories(checkout);
    // The checkout's files as they are now, committed or not.
    command_result copied = run_command(
        {"sh", "-c",
         "git -C \"$1\" ls-files -z --cached --others --exclude-standard |"
         " tar -C \"$1\" --null --ignore-failed-read -T - -cf - | tar -C \"$2\" -xf -",
         "copy", QUORREL_SOURCE_DIR, checkout.string()});
    ASSERT_EQ(copied.exit_code, 0) << copied.output;
    command_result configured =
        run_command({"sh", "-c", "cd \"$1\" && \"$2\" --preset \"$3\" -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON",
                     "configure", checkout.string(), QUORREL_CMAKE, QUORREL_CROSS_PRESET});
    ASSERT_EQ(configured.exit_code, 0) << configured.output;
    // What the archive holds, not the test programs.
    fs::path build = checkout / "build" / QUORREL_CROSS_PRESET;
    command_result built =
        run_command({QUORREL_CMAKE, "--build", build.string(), "--target", "quorrel",
                     "quorrel-view", "quorrel_msvc_import_library"});
    ASSERT_EQ(built.exit_code, 0) << built.output;
    archives.push_back(read_file(packed_archive(checkout.parent_path() / "package", build,
                                                source_date_text)));
    ASSERT_FALSE(archives.back().empty());
  }
  // Each built file alike, to say which one differs, then the archives.
  fs::path first = checkouts[0] / "build" / QUORREL_CROSS_PRESET;
  fs::path second = checkouts[1] / "build" / QUORREL_CROSS_PRESET;
  std::vector<std::string> built = {"bin/quorrel.dll", "bin/quorrel-view.exe",
                                    "lib/libquorrel.dll.a", "lib/quorrel.lib"};
  if (QUORREL_TREE_HAS_PDB) built.insert(built.end(), {"bin/quorrel.pdb", "bin/quorrel-view.pdb"});
  for (const std::string& file : built) {
    std::string bytes = read_file(first / file);
    EXPECT_FALSE(bytes.empty()) << file;
    EXPECT_TRUE(bytes == read_file(second / file)) << file << " differs";
  }
  EXPECT_TRUE(archives[0] == archives[1]) << "the two archives differ";
}

}  // namespace
