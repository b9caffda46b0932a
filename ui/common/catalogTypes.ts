// The catalogue as the counter shows it (`catalog.display`), as the generated client describes it.
export type {
  CatalogDisplay,
  Category as CategoryView,
  GroupRef,
  OptionGroupView,
  OptionView,
  NoteChoices as NoteGroupView,
  ProductView,
} from './api.gen';
