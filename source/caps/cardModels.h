// The Tessel card models: one row per model, and one rule that turns a row into its capability
// record and names the topologies that its cards form together. The product id is the only way to
// a row; ids between the models' ids have none.
#pragma once

#include "caps/tTesselCapabilities.h"

namespace nQVTESSEL100 {

struct tCardModel {
    u32 productID;
    const char* model;  // the card model, as in the model names
    const char* topologyModel;  // the model part of the topology names
    u32 maxCards;  // configurations exist for 1 to maxCards cards
    u32 closeTime;
    u32 openTime;
    u32 relatedProductID1;
    u32 relatedProductID2;
    u32 relayCount;
    u32 rows;
    u32 columns;  // of one card; ganged cards add their columns
    u32 wires;
    u32 powerPerClosedRelay;
    u32 settleTime;
    u32 spare2And3;
};

// The row of the product id, or null.
const tCardModel* findCardModel(u32 productID) noexcept;

// Fills the record from the row and adds the configurations of 1 to maxCards cards.
void buildCapabilities(const tCardModel& model, tTesselCapabilities& record, tStatus2& status) noexcept;

}  // namespace nQVTESSEL100
