// File versions on the plain ISO 9660 tree: FOO.TXT;1 and FOO.TXT;2 are two
// files. The highest version takes the plain name, each other one keeps its
// version in its name, and "NAME;N" finds exactly version N.
#include <gtest/gtest.h>

#include "support/DiscViewTest.h"
#include "support/IsoImageBuilder.h"

using namespace disc;
using disc_test::OpenBytes;
using disc_test::ReadAll;
using iso_test::Node;

TEST(DiscVersions, VersionsStayApartAndAreFoundByTheirNumber) {
  // Recorded out of order, beside a lone version and one in a subdirectory.
  const Node root = Node::Dir("", {Node::File("FOO.TXT;2", "two"), Node::File("FOO.TXT;1", "one"),
                                   Node::File("FOO.TXT;10", "ten"), Node::File("SOLO.TXT;3", "solo"),
                                   Node::Dir("SUB", {Node::File("A;1", "a1"), Node::File("A;7", "a7")})});
  iso_test::Options o;
  o.joliet = true;
  auto m = OpenBytes(iso_test::BuildImage(root, o).bytes);
  ASSERT_TRUE(m.disc);
  const Tree *t = m.disc->GetTree(TreeKind::Iso9660);
  ASSERT_TRUE(t);
  std::vector<std::string> names;
  for (const Entry *e : t->Children(t->Root()))
    names.push_back(e->name);
  EXPECT_EQ(names, (std::vector<std::string>{"FOO.TXT;2", "FOO.TXT;1", "FOO.TXT", "SOLO.TXT", "SUB"}));

  const struct {
    const char *path;
    const char *data;  // null: not found
  } cases[] = {
      {"FOO.TXT", "ten"},   {"FOO.TXT;10", "ten"},  {"FOO.TXT;2", "two"}, {"FOO.TXT;1", "one"},
      {"foo.txt;1", "one"}, {"FOO.TXT;3", nullptr}, {"SOLO.TXT", "solo"}, {"SOLO.TXT;3", "solo"},
      {"SUB/A", "a7"},      {"SUB/A;7", "a7"},      {"SUB/A;1", "a1"},    {"SUB/A;2", nullptr},
  };
  for (const auto &c : cases) {
    const Entry *e = t->Find(c.path);
    if (!c.data) {
      EXPECT_FALSE(e) << c.path;
      continue;
    }
    ASSERT_TRUE(e) << c.path;
    EXPECT_EQ(ReadAll(*t, *e), c.data) << c.path;
  }
  // Joliet names are no business of this rule.
  const Tree *joliet = m.disc->GetTree(TreeKind::Joliet);
  ASSERT_TRUE(joliet);
  EXPECT_FALSE(joliet->Find("FOO.TXT;1"));
}
