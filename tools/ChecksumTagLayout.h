// Where mastering tools leave checksums of the image itself.
#pragma once

#include <cstddef>
#include <cstdint>

// ECMA-119 8.4: the primary volume descriptor at block 16, and its
// Application Use field, which isomd5sum fills with a text tag
// ("ISO MD5SUM = HEX;SKIPSECTORS = N;...").
constexpr uint64_t kBlockSize = 2048;
constexpr uint64_t kPrimaryDescriptorBlock = 16;
constexpr size_t kApplicationUseOffset = 883;
constexpr size_t kApplicationUseSize = 512;
// The tag's MD5 is of the image with the field filled with spaces, less
// its last SKIPSECTORS blocks.
constexpr char kIsoMd5Key[] = "ISO MD5SUM = ";
constexpr char kIsoMd5SkipKey[] = "SKIPSECTORS = ";

// xorriso's tags ("-md5 on"): a block that starts with a line
// "libisofs_..._tag_v1 pos=P range_start=S range_size=N [session_start=B]
// [next=T] md5=HEX self=HEX", whose md5 is of blocks S .. S+N-1 and whose
// self is of the line up to the space before "self=". The superblock tag
// stands among the blocks after a session's descriptors and names the
// next tag (the tree's, then the session's).
constexpr char kTagPrefix[] = "libisofs_";
constexpr char kTagSuffix[] = "_checksum_tag_v1";
// Blocks after a session's start searched for its superblock tag.
constexpr uint32_t kTagSearchBlocks = 64;
// Tags followed through "next=" at the most: a session has three.
constexpr unsigned kTagChainLimit = 8;
