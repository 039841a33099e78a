/*
 * Passes each call on to target_ with the same arguments and hands back its result unchanged,
 * errors included. Nothing is cached, checked or retried here, so asking twice reaches the target
 * twice.
 */
#include "vq/pipeline/env.h"

namespace vq::pipeline {

std::expected<std::vector<std::byte>, std::string> ForwardingEnv::read_file(const std::filesystem::path& path) {
  return target_.read_file(path);
}

// The error is a ConversionFailure, not a plain string, and goes through as it is, so the caller
// still gets all the target reported.
std::expected<std::vector<std::byte>, ConversionFailure> ForwardingEnv::convert_to_word_package(
    const std::filesystem::path& path) {
  return target_.convert_to_word_package(path);
}

std::expected<std::string, std::string> ForwardingEnv::read_xls_workbook(std::span<const std::byte> xls) {
  return target_.read_xls_workbook(xls);
}

std::expected<FileType, std::string> ForwardingEnv::file_type(const std::filesystem::path& path) {
  return target_.file_type(path);
}

std::expected<std::vector<std::filesystem::path>, std::string> ForwardingEnv::list_folder(
    const std::filesystem::path& folder) {
  return target_.list_folder(folder);
}

// The bytes are passed as a view, not copied here, so the caller's buffer must stay alive during
// the call.
std::expected<void, CreateFailure> ForwardingEnv::create_new_file(const std::filesystem::path& path,
                                                                  std::span<const std::byte> bytes,
                                                                  FileAccess access) {
  return target_.create_new_file(path, bytes, access);
}

std::expected<void, std::string> ForwardingEnv::replace_file(const std::filesystem::path& path,
                                                             std::span<const std::byte> bytes, FileAccess access) {
  return target_.replace_file(path, bytes, access);
}

std::expected<void, std::string> ForwardingEnv::remove_file(const std::filesystem::path& path) {
  return target_.remove_file(path);
}

// There is no error to return here. refuse_clashing_files compares identities with each other, so
// they should all come from the same target.
FileIdentity ForwardingEnv::file_identity(const std::filesystem::path& path) { return target_.file_identity(path); }

}  // namespace vq::pipeline
