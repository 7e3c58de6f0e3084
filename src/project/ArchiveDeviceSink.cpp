/*
 * Forwards the instrument reader's calls to the project's merge and relays the merge's effects to
 * the main thread.
 */
#include "project/ArchiveDeviceSink.h"

#include "device/HandOverStatusSink.h"
#include "project/Project.h"

ArchiveDeviceSink::ArchiveDeviceSink(Project& project, HandOverStatusSink& handOver, ArchiveMergeSink& target)
    : project_(project), handOver_(handOver), target_(target) {}

ArchiveDeviceSink::ArchiveDeviceSink(Project& project, HandOverStatusSink& handOver)
    : ArchiveDeviceSink(project, handOver, project.DirectMergeSink()) {}

void ArchiveDeviceSink::ResetMergeCounters() {
    project_.ResetMergeCounters();
}

void ArchiveDeviceSink::MergeDeviceRecord(const ResultRecord& record) {
    // Passes *this as the merge sink, so the project's callbacks come back through the private
    // overrides below, not straight to target_.
    project_.MergeDeviceRecord(record, *this);
}

uint32_t ArchiveDeviceSink::readCount() const {
    return project_.ReadCount;
}

uint32_t ArchiveDeviceSink::addedCount() const {
    return project_.AddedCount;
}

QString ArchiveDeviceSink::storeError() const {
    return project_.MergeStoreError();
}

void ArchiveDeviceSink::recordAdded(const ResultRecord& record) {
    // The record is captured by value because the lambda runs later in the main thread. post is
    // used here, while projectModified uses handOver, which the header describes as waited for.
    handOver_.post([this, record] { target_.recordAdded(record); });
}

void ArchiveDeviceSink::recordAppended(const ResultRecord& record, int archiveIndex) {
    handOver_.post([this, record, archiveIndex] { target_.recordAppended(record, archiveIndex); });
}

void ArchiveDeviceSink::projectModified() {
    handOver_.handOver([this] { target_.projectModified(); });
}
