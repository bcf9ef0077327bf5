#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <QByteArray>

// Every name the program removes (or replaces by a rename) after judging the
// file under it goes through one piece, which removes it only when the file
// removed is the one judged; see SafeFileWriterParts.h.
namespace omb::safefile {

// Called by that piece after the judgement and before the name is touched,
// with the folder (a handle) and the name: a test puts another file at the name
// there, as another program may at that moment. Null, and so never called, in
// the program.
using RemovalSeam = void (*)(int dir, const QByteArray &name);
OMB_RUNTIME_EXPORT void setRemovalSeam(RemovalSeam seam);

} // namespace omb::safefile
