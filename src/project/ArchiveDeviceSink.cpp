#include "project/ArchiveDeviceSink.h"

#include "device/HandOverStatusSink.h"

ArchiveDeviceSink::ArchiveDeviceSink(HandOverStatusSink& handOver, ArchiveMergeSink& target)
    : handOver_(handOver), target_(target) {}

void ArchiveDeviceSink::ResetMergeCounters() {
    ::ResetMergeCounters();
}

void ArchiveDeviceSink::MergeDeviceRecord(const ResultRecord& record) {
    ::MergeDeviceRecord(record, *this);
}

uint32_t ArchiveDeviceSink::readCount() const {
    return ReadCount;
}

uint32_t ArchiveDeviceSink::addedCount() const {
    return AddedCount;
}

QString ArchiveDeviceSink::storeError() const {
    return MergeStoreError();
}

void ArchiveDeviceSink::recordAdded(const ResultRecord& record) {
    handOver_.post([this, record] { target_.recordAdded(record); });
}

void ArchiveDeviceSink::recordAppended(const ResultRecord& record, int archiveIndex) {
    handOver_.post([this, record, archiveIndex] { target_.recordAppended(record, archiveIndex); });
}

void ArchiveDeviceSink::projectModified() {
    handOver_.handOver([this] { target_.projectModified(); });
}
