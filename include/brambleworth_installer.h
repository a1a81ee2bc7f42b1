/* The self-extracting installer: the settings record the builder writes after
 * the installer stub, and the layout of the installer file. C.
 *
 * An installer file is the stub program (n bytes), a 20-byte header ("BELU",
 * "SFX1", u32 161, u32 4560 twice), the 4560-byte settings record in its
 * obscured form, then the update package byte for byte. The record is
 * little-endian; texts are UTF-16 code units, zero-terminated. */
#ifndef BRAMBLEWORTH_INSTALLER_H
#define BRAMBLEWORTH_INSTALLER_H

#include "brambleworth_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define BW_INSTALLER_RECORD_SIZE 4560u
#define BW_INSTALLER_HEADER_SIZE 20u
#define BW_INSTALLER_BLOCK_SIZE (BW_INSTALLER_HEADER_SIZE + BW_INSTALLER_RECORD_SIZE)
/* The record's format number: in memory, and in a written installer. */
#define BW_INSTALLER_FORMAT_IN_MEMORY 160u
#define BW_INSTALLER_FORMAT_WRITTEN 161u
/* The stub's size must lie in this window, both ends included. */
#define BW_INSTALLER_MIN_STUB_SIZE 51200u
#define BW_INSTALLER_MAX_STUB_SIZE 512000u
/* Path fields hold at most this many characters before their terminator. */
#define BW_INSTALLER_PATH_CHARS 279u
/* Text fields (product name, link, company, copyright) likewise. */
#define BW_INSTALLER_TEXT_CHARS 127u

typedef struct InstallerSettingsRecord {
  uint8_t record_tag;                 /* 0: 0xF0; in the file, the installer path length */
  uint8_t reserved_1[3];
  char signature_sbsd[4];             /* 4: "SBSD" */
  char signature_sdop[4];             /* 8: "SDOP" */
  uint32_t stub_checksum;             /* 12: Adler-32 of the stub, seeded 0xFFFFFFFF */
  uint8_t engine_type;                /* 16 */
  uint8_t application_type;           /* 17 */
  uint8_t reserved_18[2];
  uint32_t constant_145777;           /* 20 */
  uint32_t stub_size;                 /* 24 */
  uint32_t record_size;               /* 28: 4560 once written */
  uint32_t constant_48;               /* 32 */
  uint32_t constant_32;               /* 36 */
  uint8_t create_backup;              /* 40 */
  uint8_t allow_browse;               /* 41: the installer may let the user pick the folder */
  uint8_t create_log;                 /* 42 */
  uint8_t rollback;                   /* 43 */
  uint8_t threading;                  /* 44 */
  uint8_t reserved_45[3];
  uint32_t format;                    /* 48: 160 in memory, 161 written */
  uint32_t record_checksum;           /* 52: Adler-32 of the record, continued from the stub's */
  uint8_t reserved_56[8];             /* all bits set */
  uint32_t reserved_64;               /* all bits set */
  uint8_t reserved_68[20];
  uint16_t constant_3;                /* 88 */
  uint16_t reserved_90;
  uint32_t time_minute_second;        /* 92: (minute << 16) + second, UTC */
  uint32_t time_day_hour;             /* 96: (day << 16) + hour */
  uint32_t time_month_year;           /* 100: (month << 16) + year */
  uint8_t progress_hook[24];          /* 104: written as 0 */
  uint32_t gradient_colour_1;         /* 128: 0xBBGGRR */
  uint32_t gradient_colour_2;         /* 132 */
  uint32_t solid_colour;              /* 136 */
  uint8_t window_style;               /* 140 */
  uint8_t fill_style;                 /* 141 */
  uint8_t reserved_142[2];
  uint32_t text_colour[4];            /* 144: product name, company, link, copyright */
  uint8_t text_3d[4];                 /* 160: same order */
  char16_t installer_path[280];       /* 164 */
  char16_t archive_path[280];         /* 724 */
  uint8_t reserved_1284[2242];
  uint8_t show_product_name;          /* 3526 */
  uint8_t show_purchase_link;         /* 3527 */
  uint8_t show_company_name;          /* 3528 */
  uint8_t show_copyright;             /* 3529 */
  char16_t product_name[128];         /* 3530 */
  char16_t purchase_link[128];        /* 3786 */
  char16_t company_name[128];         /* 4042 */
  char16_t copyright[128];            /* 4298 */
  uint8_t reserved_4554[6];
} InstallerSettingsRecord;

BW_STATIC_ASSERT(sizeof(InstallerSettingsRecord) == BW_INSTALLER_RECORD_SIZE, "InstallerSettingsRecord");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, signature_sbsd) == 4, "SBSD");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, signature_sdop) == 8, "SDOP");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, stub_checksum) == 12, "stub checksum");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, engine_type) == 16, "engine type");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, application_type) == 17, "application type");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, constant_145777) == 20, "constant 145777");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, stub_size) == 24, "stub size");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, record_size) == 28, "record size");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, constant_48) == 32, "constant 48");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, constant_32) == 36, "constant 32");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, create_backup) == 40, "backup");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, allow_browse) == 41, "browse");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, create_log) == 42, "log");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, rollback) == 43, "rollback");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, threading) == 44, "threading");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, format) == 48, "format");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, record_checksum) == 52, "record checksum");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, reserved_56) == 56, "reserved 56");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, reserved_64) == 64, "reserved 64");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, reserved_68) == 68, "reserved 68");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, constant_3) == 88, "constant 3");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, time_minute_second) == 92, "minute, second");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, time_day_hour) == 96, "day, hour");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, time_month_year) == 100, "month, year");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, progress_hook) == 104, "progress hook");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, gradient_colour_1) == 128, "gradient colour 1");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, gradient_colour_2) == 132, "gradient colour 2");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, solid_colour) == 136, "solid colour");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, window_style) == 140, "window style");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, fill_style) == 141, "fill style");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, text_colour) == 144, "text colours");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, text_3d) == 160, "3D flags");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, installer_path) == 164, "installer path");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, archive_path) == 724, "archive path");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, reserved_1284) == 1284, "reserved 1284");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, show_product_name) == 3526, "show product name");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, show_purchase_link) == 3527, "show link");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, show_company_name) == 3528, "show company");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, show_copyright) == 3529, "show copyright");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, product_name) == 3530, "product name");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, purchase_link) == 3786, "purchase link");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, company_name) == 4042, "company name");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, copyright) == 4298, "copyright");
BW_STATIC_ASSERT(offsetof(InstallerSettingsRecord, reserved_4554) == 4554, "reserved 4554");

/* Results of writing an installer. */
#define BW_INSTALLER_OK 0u
#define BW_INSTALLER_STUB_NOT_FOUND 1u
#define BW_INSTALLER_STUB_NOT_LOADED 2u
#define BW_INSTALLER_STUB_NOT_LOCKED 3u
#define BW_INSTALLER_STUB_SIZE 4u              /* outside the window above */
#define BW_INSTALLER_CANNOT_CREATE 5u          /* also: the finished file could not take its name */
#define BW_INSTALLER_STUB_SHORT_OR_NO_ARCHIVE 6u
#define BW_INSTALLER_ARCHIVE_SIZE 7u           /* 0, or not to be had */
#define BW_INSTALLER_NO_MEMORY 8u
#define BW_INSTALLER_ARCHIVE_SHORT 9u          /* written short, or read short */
#define BW_INSTALLER_NOT_OPEN 16u
#define BW_INSTALLER_BLOCK_SHORT 17u

#ifdef __cplusplus
}
#endif
#endif
