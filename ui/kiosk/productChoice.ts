// The product page's option rules: which groups a product offers (also those of a product an
// option links, once that option is chosen), their defaults, how a touch changes a group, and the
// choices as the core reads them.
import type { KioskMenu, MenuGroup, MenuOption, MenuProduct } from '../common/api.gen';

/** Chosen quantity per option id, per block key. */
export type Picks = Record<string, Record<string, number>>;

export type GroupKind = 'INGREDIENT' | 'QUANTITY' | 'CHOICE';

export interface Block {
  key: string;
  group: MenuGroup;
  min: number;
  max: number;
  kind: GroupKind;
  /** The linked product whose group this is; null at the top level. */
  under: MenuProduct | null;
}

export interface Selection {
  groupId: string;
  choices: { modifierId: string; quantity: number; children?: Selection[] }[];
}

export function kindOf(group: MenuGroup, min: number): GroupKind {
  if (group.maxQuantityPerOption > 1) return 'QUANTITY';
  if (min === 0 && group.options.length > 0 && group.options.every((o) => o.isDefault && !o.linkedProductId)) return 'INGREDIENT';
  return 'CHOICE';
}

const linkedOf = (menu: KioskMenu, option: MenuOption) => (option.linkedProductId ? menu.products[option.linkedProductId] : undefined);

/** The blocks of `product`, and under each chosen option that links a product with groups, that product's blocks. */
export function blocksOf(menu: KioskMenu, product: MenuProduct, picks: Picks): Block[] {
  const blocks: Block[] = [];
  const visit = (owner: MenuProduct, prefix: string, under: MenuProduct | null) => {
    for (const use of owner.groups) {
      const group = menu.optionGroups[use.groupId];
      if (!group) continue;
      const key = prefix ? `${prefix}/${use.groupId}` : use.groupId;
      blocks.push({ key, group, min: use.minSelect, max: use.maxSelect, kind: kindOf(group, use.minSelect), under });
      for (const option of group.options) {
        const linked = linkedOf(menu, option);
        if (linked && linked.groups.length > 0 && (picks[key]?.[option.id] ?? 0) > 0) visit(linked, `${key}/${option.id}`, linked);
      }
    }
  };
  visit(product, '', null);
  return blocks;
}

/** Every group starts with its default options, and so do the groups those defaults open. */
export function defaultPicks(menu: KioskMenu, product: MenuProduct): Picks {
  const picks: Picks = {};
  const visit = (owner: MenuProduct, prefix: string) => {
    for (const use of owner.groups) {
      const group = menu.optionGroups[use.groupId];
      if (!group) continue;
      const key = prefix ? `${prefix}/${use.groupId}` : use.groupId;
      picks[key] = {};
      for (const option of group.options.filter((o) => o.isDefault)) {
        picks[key][option.id] = 1;
        const linked = linkedOf(menu, option);
        if (linked) visit(linked, `${key}/${option.id}`);
      }
    }
  };
  visit(product, '');
  return picks;
}

const total = (chosen: Record<string, number>) => Object.values(chosen).reduce((sum, n) => sum + n, 0);

/** A touch on an option of a choice or ingredient group. */
export function toggle(menu: KioskMenu, picks: Picks, block: Block, option: MenuOption): Picks {
  const chosen = picks[block.key] ?? {};
  const next: Picks = { ...picks };
  if (block.max === 1 && block.kind === 'CHOICE') {
    next[block.key] = { [option.id]: 1 };
  } else if (chosen[option.id]) {
    const { [option.id]: _dropped, ...rest } = chosen;
    next[block.key] = rest;
  } else if (block.max === 0 || total(chosen) < block.max) {
    next[block.key] = { ...chosen, [option.id]: 1 };
  } else {
    return picks;
  }
  // A newly chosen option that links a product opens that product's groups with their defaults.
  const linked = linkedOf(menu, option);
  if (linked && next[block.key][option.id] && !chosen[option.id]) {
    for (const [key, value] of Object.entries(defaultPicks(menu, linked))) next[`${block.key}/${option.id}/${key}`] = value;
  }
  return next;
}

/** Whether "+" may add one more of `option` in a quantity group. */
export function canAdd(picks: Picks, block: Block, option: MenuOption): boolean {
  const chosen = picks[block.key] ?? {};
  return (chosen[option.id] ?? 0) < block.group.maxQuantityPerOption && (block.max === 0 || total(chosen) < block.max);
}

export function step(picks: Picks, block: Block, option: MenuOption, by: 1 | -1): Picks {
  const chosen = { ...(picks[block.key] ?? {}) };
  const quantity = (chosen[option.id] ?? 0) + by;
  if (by > 0 && !canAdd(picks, block, option)) return picks;
  if (quantity <= 0) delete chosen[option.id];
  else chosen[option.id] = quantity;
  return { ...picks, [block.key]: chosen };
}

/** The choices of `product` as the core reads them, children under the options that link a product. */
export function selectionsOf(menu: KioskMenu, product: MenuProduct, picks: Picks, prefix = ''): Selection[] {
  return product.groups
    .filter((use) => menu.optionGroups[use.groupId])
    .map((use) => {
      const key = prefix ? `${prefix}/${use.groupId}` : use.groupId;
      const group = menu.optionGroups[use.groupId];
      const chosen = picks[key] ?? {};
      return {
        groupId: use.groupId,
        choices: group.options
          .filter((option) => (chosen[option.id] ?? 0) > 0)
          .map((option) => {
            const linked = linkedOf(menu, option);
            const children = linked && linked.groups.length > 0 ? selectionsOf(menu, linked, picks, `${key}/${option.id}`) : undefined;
            return { modifierId: option.id, quantity: chosen[option.id], ...(children ? { children } : {}) };
          }),
      };
    });
}

/** Picks read back from an entry's selections, for editing it. */
export function picksOf(selections: Selection[], prefix = ''): Picks {
  const picks: Picks = {};
  for (const selection of selections) {
    const key = prefix ? `${prefix}/${selection.groupId}` : selection.groupId;
    picks[key] = {};
    for (const choice of selection.choices) {
      picks[key][choice.modifierId] = choice.quantity;
      if (choice.children) Object.assign(picks, picksOf(choice.children, `${key}/${choice.modifierId}`));
    }
  }
  return picks;
}

/** The names of what the guest changed, for the cart: combo parts, removed ingredients, choices, extras ×n. */
export function optionSummary(menu: KioskMenu, product: MenuProduct, picks: Picks): string {
  const parts: string[] = [];
  for (const block of blocksOf(menu, product, picks)) {
    const chosen = picks[block.key] ?? {};
    for (const option of block.group.options) {
      const quantity = chosen[option.id] ?? 0;
      if (block.kind === 'INGREDIENT') {
        if (quantity === 0) parts.push(option.removeName ?? option.name);
      } else if (quantity > 0) {
        parts.push(quantity > 1 ? `${option.name} ×${quantity}` : option.name);
      }
    }
  }
  return parts.join(' · ');
}
