#include "document/save.hh"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/constants.hh"
#include "common/crc32.hh"
#include "document/work_owner.hh"
#include "support/temp_dir.hh"

namespace hapto {
namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;
// Ids no account uses: another user's document, and a group that user and we share.
constexpr uid_t kOtherUser = 23456;
constexpr gid_t kSharedGroup = 23457;

struct stat stat_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

// Names in dir that start with prefix: what a save may have left behind.
int leftovers(const std::string& dir, const std::string& prefix) {
  int n = 0;
  for (auto& e : std::filesystem::directory_iterator(dir)) {
    n += e.path().filename().string().rfind(prefix, 0) == 0;
  }
  return n;
}

class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tmp.ok()); }
  void TearDown() override {
    work.close();
    base.close();
  }

  // A work file with a fresh header and the given body, positioned at the body start. It lives
  // in a folder of its own (the editor's folder), so the document's folder holds only what the
  // save leaves there.
  void open_document(const std::string& body) {
    std::filesystem::create_directories(own_dir());
    ASSERT_TRUE(test::write_file(tmp.path("work/HAPTO.tnj"),
                                 std::string(504, ' ') + "00013218\r\n" + body));
    ASSERT_TRUE(work.open(tmp.path("work/HAPTO.tnj"), "r+b"));
    work.seek(kBodyStart);
  }
  std::string own_dir() const { return tmp.path("work"); }
  std::string work_bytes() {
    work.flush();
    return test::read_file(tmp.path("work/HAPTO.tnj"));
  }
  // The save, and the checksum it gives of what it wrote against the saved file itself: the
  // owner record takes that checksum instead of reading the file again.
  SaveResult save(const std::string& name) {
    uint32_t crc = 0;
    const SaveResult r = save_document(work, name, base, own_dir(), &crc);
    if (saved(r)) {
      const std::string bytes = test::read_file(name);
      EXPECT_EQ(crc, crc32(0, bytes.data(), bytes.size()));
      DocumentIdentity read_again, known;
      EXPECT_TRUE(identify_document(name, read_again));
      EXPECT_TRUE(identify_document(name, known, &crc));
      EXPECT_TRUE(same_document(read_again, known));
    }
    return r;
  }

  // Runs the save in a child process with the given identity (the permission checks that
  // matter here do not apply to root). The child's result comes back as its exit code.
  SaveResult save_as(uid_t uid, gid_t gid, std::vector<gid_t> groups, const std::string& name) {
    pid_t pid = ::fork();
    if (pid == 0) {
      if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(gid) != 0 ||
          ::setuid(uid) != 0) {
        ::_exit(100);
      }
      ::_exit(static_cast<int>(save(name)));
    }
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 100) << "could not take the user's identity";
    // The parent's streams still show the file as it was: open it afresh.
    base.close();
    return static_cast<SaveResult>(WEXITSTATUS(status));
  }

  test::TempDir tmp{"hapto-save-"};
  FileStream work;
  FileStream base;
};

TEST_F(SaveTest, SaveReplacesTheFileFollowsLinksKeepsPermissions) {
  open_document("AB\r\n");
  std::string target = tmp.path("doc.bse");
  test::write_file(target, "old");
  ::chmod(target.c_str(), 0640);
  std::string link = tmp.path("link.bse");
  ASSERT_EQ(::symlink("doc.bse", link.c_str()), 0);
  work.seek(kBodyStart + 2);
  ASSERT_EQ(save(link), SaveResult::kReplaced);
  EXPECT_EQ(test::read_file(target), work_bytes());
  struct stat st {};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(stat_of(target).st_mode & 0777, 0640u);
  EXPECT_EQ(work.tell(), kBodyStart + 2);  // the work file keeps its place
  EXPECT_TRUE(base.is_open());
  EXPECT_EQ(leftovers(tmp.dir(), "."), 0);  // no temporary file stays behind
}

TEST_F(SaveTest, FailedSaveLeavesTheOldFile) {
  open_document("AB\r\n");
  EXPECT_EQ(save(tmp.path("gone/doc.bse")), SaveResult::kFailed);
  std::filesystem::create_directories(tmp.path("isdir.bse"));
  EXPECT_EQ(save(tmp.path("isdir.bse")), SaveResult::kFailed);
  EXPECT_TRUE(std::filesystem::is_directory(tmp.path("isdir.bse")));
  // A rewrite in place needs the editor's folder for its copy of the old content.
  test::write_file(tmp.path("doc.bse"), "old");
  ASSERT_EQ(::link(tmp.path("doc.bse").c_str(), tmp.path("other.bse").c_str()), 0);
  EXPECT_EQ(save_document(work, tmp.path("doc.bse"), base, tmp.path("no-such-folder")),
            SaveResult::kFailed);
  EXPECT_EQ(test::read_file(tmp.path("doc.bse")), "old");
}

// A file with more than one name is rewritten, so that every name shows the saved document.
TEST_F(SaveTest, LinkedFilesAreRewrittenInPlace) {
  struct Case {
    const char* what;
    std::vector<std::string> hard_links;  // more names of doc.bse
    std::string saved_as;                 // the name the editor has
    SaveResult expect;
  } cases[] = {
      {"one name", {}, "doc.bse", SaveResult::kReplaced},
      {"two names", {"copy.bse"}, "doc.bse", SaveResult::kRewritten},
      {"three names, saved by the second", {"b.bse", "c.bse"}, "b.bse", SaveResult::kRewritten},
      {"a symbolic link to a linked file", {"b.bse"}, "sym.bse", SaveResult::kRewritten},
  };
  open_document("NEW DOCUMENT\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(tmp.path("d"));
    std::filesystem::create_directories(tmp.path("d"));
    const std::string doc = tmp.path("d/doc.bse");
    test::write_file(doc, "the old content, longer than the new one: " + std::string(600, 'x'));
    ::chmod(doc.c_str(), 0604);
    for (const std::string& l : c.hard_links) {
      ASSERT_EQ(::link(doc.c_str(), tmp.path("d/" + l).c_str()), 0);
    }
    ASSERT_EQ(::symlink("doc.bse", tmp.path("d/sym.bse").c_str()), 0);
    const struct stat before = stat_of(doc);

    EXPECT_EQ(save(tmp.path("d/" + c.saved_as)), c.expect);

    const struct stat after = stat_of(doc);
    EXPECT_EQ(test::read_file(doc), work_bytes());
    for (const std::string& l : c.hard_links) {
      EXPECT_EQ(test::read_file(tmp.path("d/" + l)), work_bytes()) << l;
    }
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    EXPECT_EQ(after.st_ino == before.st_ino, c.expect == SaveResult::kRewritten);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(leftovers(tmp.path("d"), "."), 0);
    EXPECT_EQ(leftovers(own_dir(), "HAPTO.old"), 0);
    EXPECT_EQ(test::read_file(base.path()), work_bytes());  // base shows the saved file
  }
}

// Folders and files another user owns: the file stays theirs, in its place.
TEST_F(SaveTest, AnotherUsersFileOrFolderKeepsItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as other users";
  struct Case {
    const char* what;
    mode_t folder_mode;  // the document's folder, owned by root
    uid_t file_uid;
    gid_t file_gid;
    mode_t file_mode;
    std::vector<gid_t> our_groups;
    SaveResult expect;
  } cases[] = {
      {"our file in a folder we may not write",
       0755,
       kNobody,
       kNoGroup,
       0644,
       {kNoGroup},
       SaveResult::kRewritten},
      {"a group's file, saved by a member",
       0777,
       kOtherUser,
       kSharedGroup,
       0664,
       {kNoGroup, kSharedGroup},
       SaveResult::kRewritten},
      {"our file in a folder we may write",
       0777,
       kNobody,
       kNoGroup,
       0640,
       {kNoGroup},
       SaveResult::kReplaced},
  };
  ASSERT_EQ(::chmod(tmp.dir().c_str(), 0755), 0);
  open_document("SAVED BY SOMEONE ELSE\r\n");
  // The editor's own folder belongs to the user running it.
  ASSERT_EQ(::chown(own_dir().c_str(), kNobody, kNoGroup), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(tmp.path("d"));
    std::filesystem::create_directories(tmp.path("d"));
    ASSERT_EQ(::chmod(tmp.path("d").c_str(), c.folder_mode), 0);
    const std::string doc = tmp.path("d/doc.bse");
    test::write_file(doc, "old");
    ASSERT_EQ(::chown(doc.c_str(), c.file_uid, c.file_gid), 0);
    ASSERT_EQ(::chmod(doc.c_str(), c.file_mode), 0);
    const struct stat before = stat_of(doc);

    EXPECT_EQ(save_as(kNobody, kNoGroup, c.our_groups, doc), c.expect);

    const struct stat after = stat_of(doc);
    EXPECT_EQ(test::read_file(doc), work_bytes());
    EXPECT_EQ(after.st_uid, c.file_uid);
    EXPECT_EQ(after.st_gid, c.file_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_nlink, 1u);
    EXPECT_EQ(after.st_ino == before.st_ino, c.expect == SaveResult::kRewritten);
    EXPECT_EQ(leftovers(tmp.path("d"), "."), 0);
    EXPECT_EQ(leftovers(own_dir(), "HAPTO.old"), 0);
  }
}

// A file the user may not write stays as it is, whichever way the save would go: a folder the
// user may write lets a new file take its place, but the file is not theirs to replace. Root
// may write any file, so as root the save runs as another user.
TEST_F(SaveTest, ReadOnlyFileIsNeverSavedOver) {
  struct Case {
    const char* what;
    mode_t folder_mode;
    bool second_name;
  } cases[] = {
      {"in a folder the user may write", 0777, false},
      {"with a second name", 0777, true},
      {"in a folder the user may not write", 0555, false},
  };
  const bool root = ::geteuid() == 0;
  ASSERT_EQ(::chmod(tmp.dir().c_str(), 0755), 0);
  open_document("NOT TO BE SAVED\r\n");
  if (root) {
    ASSERT_EQ(::chown(own_dir().c_str(), kNobody, kNoGroup), 0);
  }
  const std::string work_before = work_bytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = tmp.path("d");
    if (std::filesystem::exists(folder)) ::chmod(folder.c_str(), 0755);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string doc = tmp.path("d/doc.bse");
    test::write_file(doc, "old");
    if (c.second_name) {
      ASSERT_EQ(::link(doc.c_str(), tmp.path("d/b.bse").c_str()), 0);
    }
    if (root) {
      ASSERT_EQ(::chown(doc.c_str(), kNobody, kNoGroup), 0);
    }
    ASSERT_EQ(::chmod(doc.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.folder_mode), 0);
    if (!root && ::access(doc.c_str(), W_OK) == 0) GTEST_SKIP() << "read-only files are writable";
    const struct stat before = stat_of(doc);

    const SaveResult r = root ? save_as(kNobody, kNoGroup, {kNoGroup}, doc) : save(doc);

    EXPECT_EQ(r, SaveResult::kFailed);
    const struct stat after = stat_of(doc);
    EXPECT_EQ(test::read_file(doc), "old");
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    EXPECT_EQ(work_bytes(), work_before);
    EXPECT_EQ(leftovers(folder, "."), 0);
    EXPECT_EQ(leftovers(own_dir(), "HAPTO.old"), 0);
  }
  ::chmod(tmp.path("d").c_str(), 0755);
}

// A write that fails half-way (here: past the file size limit) leaves the old content whole,
// on either path; the work file is untouched and a later save goes through.
TEST_F(SaveTest, FailureHalfWayKeepsTheOldContent) {
  struct Case {
    const char* what;
    bool second_name;
  } cases[] = {{"replaced by a new file", false}, {"rewritten in place", true}};
  const std::string old_content = "OLD\r\n";
  open_document(std::string(8000, 'N') + "\r\n");
  const std::string work_before = work_bytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(tmp.path("d"));
    std::filesystem::create_directories(tmp.path("d"));
    const std::string doc = tmp.path("d/doc.bse");
    test::write_file(doc, old_content);
    if (c.second_name) {
      ASSERT_EQ(::link(doc.c_str(), tmp.path("d/b.bse").c_str()), 0);
    }
    const struct stat before = stat_of(doc);

    // Room for the old content and its copy, not for the new document.
    rlimit old_limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit small = old_limit;
    small.rlim_cur = 4096;
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const SaveResult r = save(doc);
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(r, SaveResult::kFailed);
    EXPECT_EQ(test::read_file(doc), old_content);
    const struct stat after = stat_of(doc);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    EXPECT_EQ(work_bytes(), work_before);
    EXPECT_EQ(leftovers(tmp.path("d"), "."), 0);
    EXPECT_EQ(leftovers(own_dir(), "HAPTO.old"), 0);

    EXPECT_EQ(save(doc), c.second_name ? SaveResult::kRewritten : SaveResult::kReplaced);
    EXPECT_EQ(test::read_file(doc), work_before);
  }
}

}  // namespace
}  // namespace hapto
