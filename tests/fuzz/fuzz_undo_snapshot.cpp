// An undo or redo snapshot file of the workspace: the whole snapshot and its captions alone.
#include "FuzzSupport.h"

#include "project/UndoSnapshot.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzz::bytes(data, size);
    Snapshot snapshot;
    if (ParseSnapshot(input, snapshot) == SnapshotStatus::Ok) {
        // A snapshot that parses writes back byte for byte as far as it was read.
        QByteArray written;
        QBuffer out(&written);
        out.open(QIODevice::WriteOnly);
        if (WriteSnapshotTo(&out, snapshot)) {
            Snapshot again;
            if (ParseSnapshot(written, again) != SnapshotStatus::Ok || again.archive != snapshot.archive ||
                again.comment != snapshot.comment)
                __builtin_trap();
        }
    }
    UndoCaptions captions;
    ReadSnapshotCaptions(fuzz::inputFile(data, size, "Undo01"), captions);
    return 0;
}
