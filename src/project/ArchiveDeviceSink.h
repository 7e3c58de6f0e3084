#pragma once
// Where an archive read from the instrument goes: the open project's archive. The merge runs on
// the exchange thread while the requester waits; its two visible effects are carried out in the
// main thread through the thread's hand-overs: the new row of the results grid is posted (the
// rows keep their order and are all in the grid before the read's next progress step or message
// is shown), the window title after the first change is handed over and waited for.
#include "device/DeviceCommands.h"
#include "project/ResultArchive.h"

class HandOverStatusSink;
class Project;

class ArchiveDeviceSink final : public DeviceRecordSink, private ArchiveMergeSink {
public:
    // Merges into `project`'s archive; `target` receives the effects in the main thread
    // (project.DirectMergeSink(): the project's view and the window title).
    ArchiveDeviceSink(Project& project, HandOverStatusSink& handOver, ArchiveMergeSink& target);
    ArchiveDeviceSink(Project& project, HandOverStatusSink& handOver);

    void ResetMergeCounters() override;
    void MergeDeviceRecord(const ResultRecord& record) override;
    uint32_t readCount() const override;
    uint32_t addedCount() const override;
    QString storeError() const override;

private:
    void recordAdded(const ResultRecord& record) override;
    void recordAppended(const ResultRecord& record, int archiveIndex) override;
    void projectModified() override;

    Project& project_;
    HandOverStatusSink& handOver_;
    ArchiveMergeSink& target_;
};
