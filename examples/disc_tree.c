/* disc_tree: prints every tree of a disc image (served or with the reason
 * it is not), then the chosen tree's directories and files with sizes, and
 * the boot entries, through the dvd_disc C API.
 *
 *   disc_tree IMAGE [udf|rockridge|joliet|iso9660]
 */
#include <stdio.h>
#include <string.h>

#include "dvd_disc.h"

/* Deep enough for any real disc; keeps a damaged one from running away. */
#define MAX_DEPTH 64

static void list_dir(const dvd_disc_tree *tree, dvd_disc_id dir, int depth) {
  dvd_disc_listing *listing;
  size_t i;
  if (dvd_disc_list(tree, dir, &listing) != DVD_DISC_OK) {
    fprintf(stderr, "disc_tree: %s\n", dvd_disc_last_error());
    return;
  }
  for (i = 0; i < listing->count; i++) {
    if (listing->kinds[i] == DVD_DISC_DIRECTORY) {
      printf("%*s%s/\n", 2 * depth, "", listing->names[i]);
      if (depth < MAX_DEPTH)
        list_dir(tree, listing->ids[i], depth + 1);
    } else {
      printf("%*s%s (%llu bytes)\n", 2 * depth, "", listing->names[i], (unsigned long long)listing->sizes[i]);
    }
  }
  dvd_disc_listing_free(listing);
}

int main(int argc, char **argv) {
  dvd_disc_options options;
  dvd_disc *disc;
  const dvd_disc_tree *tree;
  dvd_disc_status status;
  size_t i;

  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: %s IMAGE [udf|rockridge|joliet|iso9660]\n", argv[0]);
    return 2;
  }
  dvd_disc_options_init(&options);
  for (i = DVD_DISC_TREE_UDF; argc == 3 && i <= DVD_DISC_TREE_ISO9660; i++)
    if (strcmp(argv[2], dvd_disc_tree_kind_name((dvd_disc_tree_kind)i)) == 0)
      options.tree = (dvd_disc_tree_kind)i;
  status = dvd_disc_open(argv[1], &options, &disc); /* the path is UTF-8 */
  if (status != DVD_DISC_OK) {
    fprintf(stderr, "%s: %s: %s\n", argv[1], dvd_disc_status_text(status), dvd_disc_last_error());
    return 1;
  }
  printf("dvd_disc %s\n", dvd_disc_version());
  for (i = 0; i < dvd_disc_tree_count(disc); i++) {
    dvd_disc_tree_info info;
    if (dvd_disc_tree_info_at(disc, i, &info) != DVD_DISC_OK)
      continue;
    if (info.served)
      printf("tree %s: %s\n", dvd_disc_tree_kind_name(info.kind), info.label);
    else
      printf("tree %s: not served: %s\n", dvd_disc_tree_kind_name(info.kind), info.reason);
  }
  status = dvd_disc_get_tree(disc, DVD_DISC_TREE_AUTO, &tree);
  if (status == DVD_DISC_OK) {
    printf("%s:\n", dvd_disc_tree_kind_name(dvd_disc_tree_kind_of(tree)));
    list_dir(tree, DVD_DISC_ROOT, 1);
  } else {
    fprintf(stderr, "%s: %s\n", argv[1], dvd_disc_last_error());
  }
  for (i = 0; i < dvd_disc_boot_count(disc); i++) {
    dvd_disc_boot_entry boot;
    if (dvd_disc_boot_entry_at(disc, i, &boot) == DVD_DISC_OK)
      printf("boot %u: platform %u, %llu bytes at block %u\n", (unsigned)boot.index, (unsigned)boot.platform,
             (unsigned long long)boot.size, (unsigned)boot.load_block);
  }
  dvd_disc_close(disc); /* frees the trees and listings' names with it */
  return status == DVD_DISC_OK ? 0 : 1;
}
