#pragma once
// Where an archive read from the instrument goes: the open project's archive. The merge runs on
// the exchange thread while the requester waits; its two visible effects (the new row of the
// results grid, the window title after the first change) are carried out through `handOver`,
// which runs a call in the main thread and returns when it is done.
#include "device/DeviceCommands.h"
#include "project/ResultArchive.h"

#include <functional>

class ArchiveDeviceSink final : public DeviceRecordSink, private ArchiveMergeSink {
public:
    using HandOver = std::function<void(std::function<void()>)>;
    // `target` receives the effects in the main thread (DirectMergeSink(): the installed
    // project view and the window title).
    explicit ArchiveDeviceSink(HandOver handOver, ArchiveMergeSink& target = DirectMergeSink());

    void ResetMergeCounters() override;
    void MergeDeviceRecord(const ResultRecord& record) override;
    uint32_t readCount() const override;
    uint32_t addedCount() const override;

private:
    void recordAdded(const ResultRecord& record) override;
    void projectModified() override;

    HandOver handOver_;
    ArchiveMergeSink& target_;
};
