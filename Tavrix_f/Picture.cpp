/*
 * Checks that the file opened, asks admit about its size, reads it whole and passes the bytes to
 * the reader for its kind, along with admit for that reader's own question.
 */
#include "Tavrix_f/Picture.h"

#include "platform/Platform.h"

namespace Tavrix_f {

EJPEG::EJPEG(int code, const std::string& message) : std::runtime_error(message), Code(code) {}

namespace {

[[noreturn]] void ThrowOpenError(const std::string& name, const std::string& why) {
  throw EFOpenError("Cannot open file \"" + name + "\". " + why);
}

}  // namespace

TReadResult ReadPictureFile(const std::string& path, TPictureKind kind, const std::string& name,
                            int maxSide, TPicture& target, TImageSize& size, const TAdmitRead& admit) {
  Platform::TFileBytes file(path);
  if (!file.Error().empty()) ThrowOpenError(name, file.Error());
  // Cleared before the first question, so a refusal here cannot leave an earlier image's size
  // behind.
  size = {};
  if (admit && !admit(size, file.Size())) return TReadResult::OverBudget;
  if (!file.Read()) throw EFOpenError("Cannot read file \"" + name + "\": " + file.Error() + ".");
  if (kind == TPictureKind::Bmp) return ReadBmp(file.Bytes(), name, maxSide, target, size, admit);
  return ReadJpeg(file.Bytes(), name, maxSide, target, size, admit);
}

}  // namespace Tavrix_f
