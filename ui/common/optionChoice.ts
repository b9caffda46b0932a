// The options dialog's rules: which option groups are offered (also those of a product an option
// links), what each starts with, how a tap changes a group, and the choices as the core reads them.
import type { CatalogDisplay, GroupRef, OptionGroupView, OptionView, ProductView } from './catalogTypes';

/** Chosen option ids per block key. */
export type Choices = Record<string, string[]>;

export interface Block {
  key: string;
  group: OptionGroupView;
  min: number;
  max: number;
  /** The option whose linked product offers this group; null at the top level. */
  under: OptionView | null;
  depth: number;
}

export interface Selection {
  groupId: string;
  choices: { modifierId: string; quantity: number; children: Selection[] }[];
}

function limits(ref: GroupRef, group: OptionGroupView) {
  return { min: ref.minSelectOverride ?? group.minSelect, max: ref.maxSelectOverride ?? group.maxSelect };
}

function productOf(catalog: CatalogDisplay, id: string | null | undefined): ProductView | undefined {
  return id ? catalog.products.find((product) => product.id === id) : undefined;
}

/** Blocks of `product` and, under every chosen option that links a product, that product's blocks. */
export function blocksOf(catalog: CatalogDisplay, product: ProductView, choices: Choices): Block[] {
  const blocks: Block[] = [];
  const visit = (owner: ProductView, prefix: string, under: OptionView | null, depth: number) => {
    for (const ref of owner.modifierGroups) {
      const group = catalog.optionGroups[ref.groupId];
      if (!group) continue;
      const key = prefix === '' ? ref.groupId : `${prefix}/${ref.groupId}`;
      blocks.push({ key, group, ...limits(ref, group), under, depth });
      for (const option of group.options) {
        const linked = productOf(catalog, option.linkedProductId);
        if (linked && (choices[key] ?? []).includes(option.id)) visit(linked, `${key}/${option.id}`, option, depth + 1);
      }
    }
  };
  visit(product, '', null, 0);
  return blocks;
}

/** Every group starts with its default options, also groups of defaults that link a product. */
export function initialChoices(catalog: CatalogDisplay, product: ProductView): Choices {
  const choices: Choices = {};
  const visit = (owner: ProductView, prefix: string) => {
    for (const ref of owner.modifierGroups) {
      const group = catalog.optionGroups[ref.groupId];
      if (!group) continue;
      const key = prefix === '' ? ref.groupId : `${prefix}/${ref.groupId}`;
      choices[key] = group.options.filter((option) => option.isDefault).map((option) => option.id);
      for (const option of group.options) {
        const linked = productOf(catalog, option.linkedProductId);
        if (linked && option.isDefault) visit(linked, `${key}/${option.id}`);
      }
    }
  };
  visit(product, '');
  return choices;
}

/**
 * A tap on `option` in `block`: in a group of at most one it becomes the only choice; otherwise it
 * toggles, and a new option beyond the maximum is ignored. A newly chosen option that links a
 * product brings that product's defaults.
 */
export function tapOption(catalog: CatalogDisplay, choices: Choices, block: Block, option: OptionView): Choices {
  const held = choices[block.key] ?? [];
  let next: string[];
  if (block.max === 1) next = [option.id];
  else if (held.includes(option.id)) next = held.filter((id) => id !== option.id);
  else if (block.max > 0 && held.length >= block.max) return choices;
  else next = [...held, option.id];

  const result: Choices = { ...choices, [block.key]: next };
  const linked = productOf(catalog, option.linkedProductId);
  if (linked && next.includes(option.id) && !held.includes(option.id)) {
    const defaults = initialChoices(catalog, linked);
    for (const [key, ids] of Object.entries(defaults)) result[`${block.key}/${option.id}/${key}`] = ids;
  }
  return result;
}

/** Names of the offered groups still below their minimum. */
export function missingGroups(blocks: Block[], choices: Choices): string[] {
  return blocks.filter((block) => (choices[block.key] ?? []).length < block.min).map((block) => block.group.name);
}

/**
 * " · zorunlu", " · en az 2", " · en çok 3" or " · isteğe bağlı", and " · 1 seçim ücretsiz" when the
 * cheapest choices of the group cost nothing.
 */
export function groupRule(min: number, max: number, free = 0): string {
  const freeText = free > 0 ? ` · ${free} seçim ücretsiz` : '';
  if (min > 0 && max === 1) return ` · zorunlu${freeText}`;
  if (min > 0) return ` · en az ${min}${freeText}`;
  if (max > 1) return ` · en çok ${max}${freeText}`;
  return ` · isteğe bağlı${freeText}`;
}

/**
 * The item a tap adds at once when every group that must be chosen starts with enough defaults (a
 * çay with its normal size); null when the cashier must choose first.
 */
export function itemWithDefaults(catalog: CatalogDisplay, product: ProductView): { productId: string; quantity: number; selections: Selection[] } | null {
  const choices = initialChoices(catalog, product);
  if (missingGroups(blocksOf(catalog, product, choices), choices).length > 0) return null;
  return { productId: product.id, quantity: 1, selections: toSelections(catalog, product, choices) };
}

/** The choices as the core reads them: per group of the product, the options with their own. */
export function toSelections(catalog: CatalogDisplay, product: ProductView, choices: Choices, prefix = ''): Selection[] {
  return product.modifierGroups.flatMap((ref) => {
    const group = catalog.optionGroups[ref.groupId];
    if (!group) return [];
    const key = prefix === '' ? ref.groupId : `${prefix}/${ref.groupId}`;
    const chosen = choices[key] ?? [];
    return [
      {
        groupId: ref.groupId,
        choices: group.options
          .filter((option) => chosen.includes(option.id))
          .map((option) => {
            const linked = productOf(catalog, option.linkedProductId);
            return {
              modifierId: option.id,
              quantity: 1,
              children: linked ? toSelections(catalog, linked, choices, `${key}/${option.id}`) : [],
            };
          }),
      },
    ];
  });
}
