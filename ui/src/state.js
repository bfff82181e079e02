'use strict';

export const state = {
  sampleSize: 3,
  wbMode: 'recommend',
};
