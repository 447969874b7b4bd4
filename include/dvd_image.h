/*
 * dvd_image: browse and read optical-disc images (UDF, ISO 9660 with Joliet
 * and El Torito) without mounting them.
 *
 * Image paths are UTF-8. Names given to and returned by the library are in
 * the system's ANSI code page (UTF-8 on Linux). Some calls write names
 * without a terminator: pass zero-filled buffers.
 */
#ifndef DVD_IMAGE_H
#define DVD_IMAGE_H

#ifdef _WIN32
#include <windows.h> /* _FILETIME */
#else
#include <stdint.h>
/* Matches the Windows layout: two 32-bit halves, 8 bytes, 4-byte alignment. One 64-bit integer
   would raise the descriptor's alignment to 8 on many targets and pad its 1348 bytes to 1352. */
typedef struct _FILETIME {
  uint32_t dwLowDateTime;
  uint32_t dwHighDateTime;
} FILETIME;
#endif

/* Opaque handles: a host sees only pointers to them and releases each with its own close call.
   list_image.c closes every directory and file before the image they came from. */
typedef struct dvd_image_t dvd_image_t;
typedef struct dvd_dir_t dvd_dir_t;
typedef struct dvd_file_t dvd_file_t;

/* A copy of the primary volume descriptor of an ISO 9660 image. Every text
 * field is followed by at least three zero bytes. */
typedef struct ISOVolumeDiscriptor {
  /* The offsets on the right assume natural alignment with no hidden padding, so a field changed
     in size or order moves all that follow. */
  unsigned char VolumeFlags;            /*    0 */
  char SystemId[32];                    /*    1 */
  char Zero1[4];                        /*   33 */
  char VolumeId[32];                    /*   37 */
  /* Seven bytes rather than four: the text ends at 69 and the next integer needs a multiple of 4,
     so 69 + 7 = 76. */
  char Zero2[7];                        /*   69 */
  /* The 32-bit fields are int, not long, because long is 8 bytes on 64-bit Linux and would shift
     the layout. */
  unsigned int VolumeSpaceSize;         /*   76 */
  char EscapeSequences[32];             /*   80 */
  char Zero3[4];                        /*  112 */
  unsigned short VolumeSetSize;         /*  116 */
  unsigned short VolumeSequenceNumber;  /*  118 */
  unsigned short LogicalBlockSize;      /*  120 */
  char Zero4[2];                        /*  122 */
  unsigned int PathTableSize;           /*  124 */
  unsigned int LPathTableLocation;      /*  128 */
  unsigned int LOptionalPathTableLocation; /* 132 */
  unsigned int MPathTableLocation;      /*  136 */
  unsigned int MOptionalPathTableLocation; /* 140 */
  char VolumeSetId[128];                /*  144 */
  char Zero5[4];                        /*  272 */
  char PublisherId[128];                /*  276 */
  char Zero6[4];                        /*  404 */
  char DataPreparerId[128];             /*  408 */
  char Zero7[4];                        /*  536 */
  char ApplicationId[128];              /*  540 */
  char Zero8[4];                        /*  668 */
  char CopyrightFileId[37];             /*  672 */
  /* A 37-byte field ends at 709; three zero bytes both terminate it and bring the next one to 712. */
  char Zero9[3];                        /*  709 */
  char AbstractFileId[37];              /*  712 */
  char Zero10[3];                       /*  749 */
  char BibliographicFileId[37];         /*  752 */
  char Zero11[3];                       /*  789 */
  struct _FILETIME CreationTime;        /*  792 */
  struct _FILETIME ModificationTime;    /*  800 */
  struct _FILETIME ExpirationTime;      /*  808 */
  struct _FILETIME EffectiveTime;       /*  816 */
  unsigned char FileStructureVersion;   /*  824 */
  char ApplicationUse[512];             /*  825 */
  char Zero12[7];                       /* 1337 */
  /* Not a field of the on-disc descriptor but an addition after it; 1337 + 7 = 1344 keeps it
     aligned. */
  int JolietFlag;                       /* 1344 */
} ISOVolumeDiscriptor;

#ifdef __cplusplus
/* Host and library must agree on this layout, since no size is passed with the structure. The
   check covers the total only: two swapped fields of equal size would still pass. */
static_assert(sizeof(ISOVolumeDiscriptor) == 1348, "ISOVolumeDiscriptor is 1348 bytes");
#else
/* The same check for C compilers without static_assert: a wrong size gives an array of length -1,
   which does not compile. */
typedef char dvd_image_descriptor_size_check[sizeof(ISOVolumeDiscriptor) == 1348 ? 1 : -1];
#endif

#ifdef _WIN32
/* Spelled out so that a host built with another default calling convention still calls correctly. */
#define DVD_IMAGE_CALL __cdecl
#else
#define DVD_IMAGE_CALL
#endif

#if defined(_WIN32) && !defined(DVD_IMAGE_BUILDING)
#define DVD_IMAGE_API __declspec(dllimport)
#else
#define DVD_IMAGE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

DVD_IMAGE_API dvd_image_t *DVD_IMAGE_CALL dvd_image_OpenA(const char *path);
DVD_IMAGE_API void DVD_IMAGE_CALL dvd_image_Close(dvd_image_t *image);
DVD_IMAGE_API void DVD_IMAGE_CALL dvd_image_CloseDir(dvd_dir_t *dir);
DVD_IMAGE_API void DVD_IMAGE_CALL dvd_image_CloseFile(dvd_file_t *file);
DVD_IMAGE_API long long DVD_IMAGE_CALL dvd_image_GetFileSize(dvd_file_t *file);
DVD_IMAGE_API dvd_dir_t *DVD_IMAGE_CALL dvd_image_GetRootDir(dvd_image_t *image);
/* list_image.c passes one byte less than its zero-filled buffer holds (255 of 256), so the label
   stays terminated. */
DVD_IMAGE_API void DVD_IMAGE_CALL dvd_image_GetVolume(dvd_image_t *image, char *label, int labelSize);
DVD_IMAGE_API dvd_dir_t *DVD_IMAGE_CALL dvd_image_OpenDir(dvd_dir_t *dir, const char *name);
DVD_IMAGE_API dvd_file_t *DVD_IMAGE_CALL dvd_image_OpenFile(dvd_dir_t *dir, const char *name);
/* The size is an int, so one call can ask for at most 2147483647 bytes; larger files take several
   calls. */
DVD_IMAGE_API int DVD_IMAGE_CALL dvd_image_ReadFile(dvd_file_t *file, void *buffer, int size);
DVD_IMAGE_API long long DVD_IMAGE_CALL dvd_image_Seek(dvd_file_t *file, long long offset, int origin);

#ifdef __cplusplus
}
#endif

/* The nine functions below are exported by the Windows DLL under their
 * decorated C++ names, so a Windows C++ host binds to them as C++ free
 * functions. GCC-family compilers bind to the same names from C or C++. */
#if defined(_WIN32) && !defined(DVD_IMAGE_BUILDING) && !defined(__GNUC__)
#ifdef __cplusplus
#define DVD_IMAGE_DECORATED(decl, name) DVD_IMAGE_API decl
#else
#error "On Windows the decorated exports need C++ (or a GCC-family compiler)"
#endif
#elif defined(_WIN32) && !defined(DVD_IMAGE_BUILDING)
/* Bind to the import library's thunk for the decorated name. */
#ifdef __cplusplus
#define DVD_IMAGE_DECORATED(decl, name) extern "C" decl __asm__("\"_" name "\"")
#else
/* An asm label replaces the whole symbol name, so the underscore that 32-bit Windows puts before C
   names is written here. The inner quotes let the assembler accept characters such as ? and @. */
#define DVD_IMAGE_DECORATED(decl, name) decl __asm__("\"_" name "\"")
#endif
#else
#ifdef __cplusplus
/* Here the decorated name is dropped and the function has plain C linkage; this branch also serves
   the library's own Windows build. */
#define DVD_IMAGE_DECORATED(decl, name) extern "C" decl
#else
#define DVD_IMAGE_DECORATED(decl, name) decl
#endif
#endif

/* Takes no buffer length, so the caller must provide enough room; dvd_image_GetBootImageSize is
   the call to ask first. The string repeats the signature in decorated form, so types and string
   must change together. */
DVD_IMAGE_DECORATED(long long DVD_IMAGE_CALL dvd_image_GetBootImage(dvd_image_t *image, unsigned char *buffer),
                    "?dvd_image_GetBootImage@@YA_JPAUdvd_image_t@@PAE@Z");
DVD_IMAGE_DECORATED(long long DVD_IMAGE_CALL dvd_image_GetBootImageSize(dvd_image_t *image),
                    "?dvd_image_GetBootImageSize@@YA_JPAUdvd_image_t@@@Z");
/* Indexes run from 0 to dvd_image_GetDirChildCount - 1. A zero return means no entry was
   delivered, and list_image.c skips that index; it takes kind 1 as a directory. The const belongs
   to the decorated name (PBU, not PAU), so dropping it changes the symbol. */
DVD_IMAGE_DECORATED(int DVD_IMAGE_CALL dvd_image_GetChild(const dvd_dir_t *dir, int index, char *name, int nameSize,
                                                   int *kind, int *hidden),
                    "?dvd_image_GetChild@@YAHPBUdvd_dir_t@@HPADHPAH2@Z");
DVD_IMAGE_DECORATED(int DVD_IMAGE_CALL dvd_image_GetDirChildCount(dvd_dir_t *dir),
                    "?dvd_image_GetDirChildCount@@YAHPAUdvd_dir_t@@@Z");
DVD_IMAGE_DECORATED(struct _FILETIME DVD_IMAGE_CALL dvd_image_GetDirDate(dvd_dir_t *dir),
                    "?dvd_image_GetDirDate@@YA?AU_FILETIME@@PAUdvd_dir_t@@@Z");
DVD_IMAGE_DECORATED(struct _FILETIME DVD_IMAGE_CALL dvd_image_GetFileDate(dvd_file_t *file),
                    "?dvd_image_GetFileDate@@YA?AU_FILETIME@@PAUdvd_file_t@@@Z");
DVD_IMAGE_DECORATED(int DVD_IMAGE_CALL dvd_image_GetVolumeDescriptor(dvd_image_t *image,
                                                              ISOVolumeDiscriptor *descriptor),
                    "?dvd_image_GetVolumeDescriptor@@YAHPAUdvd_image_t@@PAUISOVolumeDiscriptor@@@Z");
DVD_IMAGE_DECORATED(int DVD_IMAGE_CALL dvd_image_IsDir(dvd_dir_t *dir), "?dvd_image_IsDir@@YAHPAUdvd_dir_t@@@Z");
DVD_IMAGE_DECORATED(int DVD_IMAGE_CALL dvd_image_IsoCanBoot(dvd_image_t *image),
                    "?dvd_image_IsoCanBoot@@YAHPAUdvd_image_t@@@Z");

#endif /* DVD_IMAGE_H */
