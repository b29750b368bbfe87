#include "stats/PageRenderer.h"

#include "stats/SubTableGrids.h"
#include "stats/TmainData.h"

namespace stats {

PageRenderer::PageRenderer(TmainData& main, SubTableGrids& grids) : main_(main), grids_(grids) {}

void PageRenderer::BeginRun() {}
bool PageRenderer::NeedData(PageCanvas& canvas, bool toPreview) { return NeedDatas(&canvas, toPreview, true); }
bool PageRenderer::NeedDatas(PageCanvas*, bool, bool) { return true; }
void PageRenderer::load_data() {}
std::string PageRenderer::frominit(const QueryPrintSource&) { return std::string(); }
void PageRenderer::AdvancePageNumber() {}

}  // namespace stats
