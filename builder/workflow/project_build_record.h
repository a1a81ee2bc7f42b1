// The encoder's BuildParameters record as the builder fills it from a
// project: the library's defaults, the folders, the builder's buffer size,
// the process options, the folder versions and the deployment options the
// customer's decoder follows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "brambleworth_encoder.h"
#include "builder/project/project_variables.h"

namespace bw::builder {

// The block buffer the builder asks for (the library's own default is 0xA0000).
inline constexpr uint32_t kBuilderBufferSize = 0x100000;
// The analysis names this as its output when the project names no archive folder.
inline constexpr std::u16string_view kAnalysisOutputFallback = u"_brambleworth.archive";

// The record as the library documents its defaults: versions 1.10.100.1000,
// buffer 0xA0000, package format 1, no exclusion list, empty folders and
// zero-size files processed, every other byte 0.
void ResetToLibraryDefaults(BuildParameters& record);

// The record of an analysis: the defaults, the two folders (cut to 319
// units), the builder's buffer size, both folders scanned at once, and the
// process options. The progress fields are the caller's.
void FillAnalysisParameters(const ProjectVariables& variables, std::u16string_view source,
                            std::u16string_view target, BuildParameters& record);

// The record of a build: the analysis record with `output_path`, the folder
// versions when "$USE_VERSIONING$" is 1 (a version left empty keeps the
// default), the deployment options, and exclude_marked_items set unless
// `include_all`, so items the publisher unchecked are left out.
void FillBuildParameters(const ProjectVariables& variables, std::u16string_view source, std::u16string_view target,
                         std::u16string_view output_path, bool include_all, BuildParameters& record);

// The project's deployment settings into the package's options: event log and
// its file name, backups and their folder, closing an application by its
// window title, the metadata file, user overrides, rollback, legacy deletion
// and always-verify, each flag its variable's lowest byte. Texts go verbatim
// ("%DATE%" and variable names are the installer's to expand); the metadata
// file name only when the metadata file is used, so a package does not carry
// a path of the publisher's machine for nothing.
void WriteDeploymentOptions(const ProjectVariables& variables, OptionsRecord& options);

// "$BRAMBLEWORTH_ARCHIVE_PATH$" with one final backslash (empty when empty),
// and that folder joined with "$BRAMBLEWORTH_ARCHIVE_NAME$".
std::u16string ArchiveFolder(const ProjectVariables& variables);
std::u16string ArchivePath(const ProjectVariables& variables);

}  // namespace bw::builder
