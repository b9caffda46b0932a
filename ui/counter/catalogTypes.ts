// The catalogue as the counter shows it (`catalog.display`).

export interface GroupRef {
  groupId: string;
  minSelectOverride?: number | null;
  maxSelectOverride?: number | null;
}

export interface ProductView {
  id: string;
  code: string;
  name: string;
  productType: string;
  soldBy?: string | null;
  modifierGroups: GroupRef[];
  imageUrl?: string | null;
  barcodes?: string[];
  stockCode?: string | null;
  /** One piece priced on this counter now, or null when it cannot be priced. */
  priceMinor: number | null;
  orderable: boolean;
}

export interface OptionView {
  id: string;
  name: string;
  isDefault: boolean;
  removeName?: string | null;
  linkedProductId?: string | null;
  /** What choosing it adds on this counter now (0: nothing). */
  priceMinor?: number;
}

export interface OptionGroupView {
  id: string;
  name: string;
  minSelect: number;
  maxSelect: number;
  /** The cheapest this many choices cost nothing. */
  freeSelectCount?: number;
  options: OptionView[];
}

export interface CategoryView {
  id: string;
  name: string;
  productIds: string[];
}

export interface NoteGroupView {
  name: string;
  notes: string[];
}

export interface CatalogDisplay {
  version: number;
  categories: CategoryView[];
  products: ProductView[];
  optionGroups: Record<string, OptionGroupView>;
  hubUrl: string;
  hasFloorPlan?: boolean;
  /** Some kitchen station prints without a screen. */
  hasPrintingStations?: boolean;
  /** Note groups offered per product id. */
  notes?: Record<string, NoteGroupView[]>;
}
