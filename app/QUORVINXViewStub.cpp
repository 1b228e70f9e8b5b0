// Throwaway definitions so this branch links before the design view lands.
#include "app/QUORVINXView.h"

CQUORVINXView::~CQUORVINXView() = default;
void CQUORVINXView::OnInitialUpdate() { }
